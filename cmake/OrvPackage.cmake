# The Debian package, made by CPack from the install rules (cpack -G DEB in build/linux, which
# scripts/package runs): orvanne_<version>_<arch>.deb installing under /usr, so the plug-in lands
# in /usr/lib/vst and the bundles in /usr/lib/vst3 and /usr/lib/lv2, where hosts look. Its library dependencies are
# computed by dpkg-shlibdeps from the binaries.

# The vendor's address is not settled; .invalid keeps the field well-formed without pointing at
# anyone. The owner replaces it (here and in cmake/packaging/changelog) when there is a real one.
set(ORV_PACKAGE_CONTACT "Bellwright <orvanne@bellwright.invalid>")
set(ORV_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/packaging)

# The package's changelog names its version: it must be this one.
file(READ ${ORV_PACKAGING_DIR}/changelog changelog)
string(REGEX MATCH "^[^\n]*" changelog_head "${changelog}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORV_PACKAGING_DIR}/changelog)
if(NOT changelog_head MATCHES "^orvanne \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/packaging/changelog begins with '${changelog_head}': add an entry "
                      "for ${PROJECT_VERSION}")
endif()

# Debian wants both files in the package's documentation folder; a plain `cmake --install` leaves
# them out (component debian, not part of the default install), as it does the gzipped manual page
# that the package carries in place of the plain one (component man).
set(deb_doc ${PROJECT_BINARY_DIR}/packaging)
configure_file(${ORV_PACKAGING_DIR}/copyright ${deb_doc}/copyright @ONLY)
add_custom_command(
  OUTPUT ${deb_doc}/changelog.gz
  COMMAND gzip -9 -n -c ${ORV_PACKAGING_DIR}/changelog > ${deb_doc}/changelog.gz
  DEPENDS ${ORV_PACKAGING_DIR}/changelog
  VERBATIM)
add_custom_target(orv_deb_changelog ALL DEPENDS ${deb_doc}/changelog.gz)
install(FILES ${deb_doc}/copyright ${deb_doc}/changelog.gz
  DESTINATION ${ORV_INSTALL_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)

execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE ORV_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT ORV_DEB_ARCH)
  set(ORV_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanne)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Bellwright)
set(CPACK_PACKAGE_CONTACT ${ORV_PACKAGE_CONTACT})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package: the default install, less the plain manual page, plus the Debian files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEBIAN_FILE_NAME orvanne_${PROJECT_VERSION}_${ORV_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORV_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "two-channel guitar-amplifier effect plug-in (VST 2, VST3 and LV2)
Orvanne models a guitar amplifier with a Clean and a Dirty channel: the summed
input runs through networks of filters and soft clippers, then the Level
control, a low shelf, a high peak and a fixed voicing equaliser.
.
The package holds the VST 2 plug-in for Linux hosts (/usr/lib/vst), the VST3
bundle (/usr/lib/vst3), the LV2 bundle (/usr/lib/lv2), orvanne, the amp as a
program of its own with its panel on a JACK server (jackd or PipeWire), and
orvanne-render, which re-amps recorded DI tracks through the plug-in offline.")
include(CPack)
