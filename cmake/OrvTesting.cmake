# orv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [NO_WINE])
# Builds a GoogleTest executable and registers it with CTest: natively it runs directly, in the
# MinGW builds it runs under Wine with the build tree's private prefix.

set(ORV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)

function(orv_add_test name)
  cmake_parse_arguments(T "NO_WINE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(WIN32 AND T_NO_WINE)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(WIN32)
    add_test(NAME ${name}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run ${ORV_WINE_PREFIX} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wineprefix)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

if(WIN32)
  add_test(NAME wineprefix-setup COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-run ${ORV_WINE_PREFIX} --init)
  set_tests_properties(wineprefix-setup PROPERTIES FIXTURES_SETUP wineprefix)
endif()
