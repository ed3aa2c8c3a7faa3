# The one product version: project(... VERSION ...) in the top-level CMakeLists.txt. It reaches
# the code through the generated OrvVersion.h (target orv_version), the packages through
# PROJECT_VERSION, and the information panel through the version that tools/artwork writes into
# orvanne_about.png beside the lettering it draws.

# The effect record reports the version in decimal as major*10000 + minor*100 + patch, and
# packs it as 0xMMmmpp: minor and patch must stay two-digit numbers.
if(PROJECT_VERSION_MINOR GREATER 99 OR PROJECT_VERSION_PATCH GREATER 99 OR PROJECT_VERSION_MAJOR GREATER 99)
  message(FATAL_ERROR "Version ${PROJECT_VERSION}: each part must be 0..99")
endif()

set(ORV_VERSION_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/OrvVersion.h.in ${ORV_VERSION_INCLUDE_DIR}/OrvVersion.h @ONLY)
add_library(orv_version INTERFACE)
target_include_directories(orv_version INTERFACE ${ORV_VERSION_INCLUDE_DIR})

# orv_png_text(<png> <keyword> <out-var>): the text of the PNG's first tEXt chunk with that
# keyword, or an empty string.
function(orv_png_text png keyword out)
  file(READ ${png} hex HEX)
  string(HEX "${keyword}" keyword_hex)
  # tEXt (74455874), the keyword, its NUL separator.
  string(FIND "${hex}" "74455874${keyword_hex}00" at)
  set(text "")
  if(at GREATER_EQUAL 8)
    math(EXPR length_at "${at} - 8")
    string(SUBSTRING "${hex}" ${length_at} 8 length_hex)
    math(EXPR length "0x${length_hex}")
    string(LENGTH "${keyword}" keyword_length)
    math(EXPR text_at "${at} + 8 + 2 * (${keyword_length} + 1)")
    math(EXPR text_hex_length "2 * (${length} - ${keyword_length} - 1)")
    if(text_hex_length GREATER 0)
      string(SUBSTRING "${hex}" ${text_at} ${text_hex_length} text_hex)
      # Back from hex pairs to characters; the version is plain ASCII.
      string(REGEX MATCHALL "[0-9a-f][0-9a-f]" pairs "${text_hex}")
      foreach(pair IN LISTS pairs)
        math(EXPR code "0x${pair}")
        string(ASCII ${code} ch)
        string(APPEND text "${ch}")
      endforeach()
    endif()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The panel's drawn version must be the binary's, at every size: refuse to build a plug-in that
# would show another one. Rerun tools/artwork/make_artwork.py after changing the project version.
foreach(suffix "" "@1.5x" "@2x")
  set(ORV_ABOUT_PNG ${PROJECT_SOURCE_DIR}/orvanne/img/orvanne_about${suffix}.png)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORV_ABOUT_PNG})
  orv_png_text(${ORV_ABOUT_PNG} "Version" ORV_ABOUT_VERSION)
  if(NOT ORV_ABOUT_VERSION STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "orvanne/img/orvanne_about${suffix}.png shows version '${ORV_ABOUT_VERSION}', "
                        "the project is ${PROJECT_VERSION}: run tools/artwork/make_artwork.py")
  endif()
endforeach()
