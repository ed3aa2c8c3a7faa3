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
