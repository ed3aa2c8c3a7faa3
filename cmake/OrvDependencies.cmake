# libpng, zlib and libjpeg: Debian's packages natively, static MinGW builds made by
# scripts/build-mingw-deps (prefix passed as ORV_DEPS_PREFIX) when cross-compiling.

if(WIN32)
  if(NOT ORV_DEPS_PREFIX)
    message(FATAL_ERROR "Cross builds need -DORV_DEPS_PREFIX=<prefix of scripts/build-mingw-deps>")
  endif()
  # The toolchain confines find_* to the MinGW sysroot; the dependency prefix is a second root.
  list(APPEND CMAKE_FIND_ROOT_PATH ${ORV_DEPS_PREFIX})
  set(ZLIB_USE_STATIC_LIBS ON)
  set(PNG_USE_STATIC_LIBS ON)
endif()

find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

if(NOT WIN32)
  find_package(GTest REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  # orvanne-render oversamples with it.
  pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
  if(ORV_BENCH)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
      set(ORV_BENCH OFF)
    endif()
  endif()
else()
  set(ORV_BENCH OFF)
  find_package(GTest REQUIRED)
endif()
