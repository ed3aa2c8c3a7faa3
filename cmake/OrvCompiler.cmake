# Flags shared by every target of the three builds.

# Warnings are errors everywhere, so CI fails on them instead of letting them pile up. Third-party
# headers (GoogleTest, Google Benchmark, the MinGW dependencies) come in as system includes,
# which the compiler does not warn about.
add_compile_options(-Wall -Wextra -Wshadow -Werror -ffp-contract=off -fno-fast-math)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  # Same IEEE double arithmetic as the 64-bit builds; hosts may call with a 4-byte-aligned stack.
  add_compile_options(-msse2 -mfpmath=sse -mstackrealign)
endif()

if(WIN32)
  # The DLLs must carry their own runtime: hosts load them on machines without MinGW.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(ORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
