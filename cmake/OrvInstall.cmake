# Where `cmake --install` puts what a Linux user runs, under the prefix P: the VST 2 plug-in in
# P/lib/vst, the VST3 bundle in P/lib/vst3 and the LV2 bundle in P/lib/lv2 (the folders Linux
# hosts scan, not the multiarch library folder), the CLI and the standalone program in P/bin with
# their manual pages, the program's desktop entry and icon, and the README. The Debian package
# and scripts/install are made from these rules.
set(ORV_INSTALL_VST_DIR lib/vst)
set(ORV_INSTALL_VST3_DIR lib/vst3)
set(ORV_INSTALL_LV2_DIR lib/lv2)
set(ORV_INSTALL_BIN_DIR bin)
set(ORV_INSTALL_MAN1_DIR share/man/man1)
set(ORV_INSTALL_DOC_DIR share/doc/orvanne)
set(ORV_INSTALL_APPLICATIONS_DIR share/applications)
set(ORV_INSTALL_ICON_DIR share/icons/hicolor/256x256/apps)

if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${ORV_INSTALL_DOC_DIR} RENAME README)
endif()

# A program's manual page is help2man's rendering of its --help and --version, remade whenever the
# program is, so it cannot drift from what the program says. Debian installs manual pages
# compressed: the package takes the gzipped copy (component debian, cmake/OrvPackage.cmake) in
# place of the plain one.
function(orv_add_manual_page program description)
  find_program(ORV_HELP2MAN help2man REQUIRED)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${ORV_HELP2MAN} --no-info --section 1
            --name "${description}"
            --output ${page} $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Writing the ${program} manual page"
    VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${ORV_INSTALL_MAN1_DIR} COMPONENT man)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND gzip -9 -n -c ${page} > ${page}.gz
    DEPENDS ${page}
    VERBATIM)
  add_custom_target(${program}-man-gz ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${ORV_INSTALL_MAN1_DIR} COMPONENT debian EXCLUDE_FROM_ALL)
endfunction()
