# Installing Driftmark as a desktop application, in GNU's folders and by freedesktop's
# conventions, and packing it for Debian with CPack. Included once, after the targets, from
# the top-level CMakeLists.txt.
include(GNUInstallDirs)

set(DRIFTMARK_APP_ID org.driftmark.Driftmark)
set(DRIFTMARK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(PACKAGING_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PACKAGING_BINARY_DIR ${CMAKE_BINARY_DIR}/packaging)
# Installing and packing take what was built; they build nothing more, the tests least of all.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(programs driftmark-cli)
if(DRIFTMARK_WINDOW)
  list(PREPEND programs driftmark)
endif()

if(DRIFTMARK_WINDOW)
  # The icon: drawn as SVG, rendered to the theme's sizes at build time, and the same images
  # built into the program for its window.
  find_program(RSVG_CONVERT rsvg-convert)
  if(NOT RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert renders Driftmark's icon; install it with: apt-get install librsvg2-bin")
  endif()
  set(icon_svg ${PACKAGING_SOURCE_DIR}/${DRIFTMARK_APP_ID}.svg)
  file(MAKE_DIRECTORY ${PACKAGING_BINARY_DIR}/icons)
  set(icon_pngs)
  foreach(size IN LISTS DRIFTMARK_ICON_SIZES)
    set(png ${PACKAGING_BINARY_DIR}/icons/${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
      DEPENDS ${icon_svg}
      COMMENT "Rendering the ${size}x${size} icon"
      VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} RENAME ${DRIFTMARK_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT gui)
  endforeach()
  qt_add_resources(driftmark driftmark_icon PREFIX /icons BASE ${PACKAGING_BINARY_DIR}/icons FILES ${icon_pngs})
endif()

# The manual pages, with the project's version, compressed as Debian keeps manual pages.
set(manual_pages)
foreach(program IN LISTS programs)
  configure_file(${PACKAGING_SOURCE_DIR}/${program}.1.in ${PACKAGING_BINARY_DIR}/${program}.1 @ONLY)
  add_custom_command(OUTPUT ${PACKAGING_BINARY_DIR}/${program}.1.gz
    COMMAND gzip -9nkf ${PACKAGING_BINARY_DIR}/${program}.1
    DEPENDS ${PACKAGING_BINARY_DIR}/${program}.1
    VERBATIM)
  list(APPEND manual_pages ${PACKAGING_BINARY_DIR}/${program}.1.gz)
endforeach()
# The Debian changelog, compressed alike, without a time stamp, so that a build repeats byte for byte.
set(debian_changelog ${PACKAGING_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${debian_changelog}
  COMMAND gzip -9nc ${PACKAGING_SOURCE_DIR}/changelog.Debian > ${debian_changelog}
  DEPENDS ${PACKAGING_SOURCE_DIR}/changelog.Debian)
add_custom_target(driftmark_manual ALL DEPENDS ${manual_pages} ${debian_changelog})

# Each package's copyright (machine-readable) and changelog, where Debian looks for them.
set(package_docs ${PACKAGING_SOURCE_DIR}/copyright ${debian_changelog})
install(FILES ${package_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/driftmark COMPONENT gui)
install(FILES ${package_docs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/driftmark-cli COMPONENT cli)

if(DRIFTMARK_WINDOW)
  # Component gui: the window program and what a desktop needs to show it.
  install(TARGETS driftmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  install(FILES ${PACKAGING_SOURCE_DIR}/${DRIFTMARK_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES ${PACKAGING_SOURCE_DIR}/${DRIFTMARK_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  install(FILES ${PACKAGING_BINARY_DIR}/driftmark.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
endif()

# Component cli: the command line, its manual page, the systemd user and system units of docs/
# as examples to copy, and the alert rules for Prometheus. No Qt: a server can take it alone.
install(TARGETS driftmark-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${PACKAGING_BINARY_DIR}/driftmark-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
set(cli_examples ${CMAKE_INSTALL_DATADIR}/doc/driftmark-cli/examples)
file(GLOB systemd_units CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/systemd/driftmark-*)
install(FILES ${systemd_units} DESTINATION ${cli_examples}/systemd COMPONENT cli)
file(GLOB systemd_system_units CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/systemd/system/driftmark-*)
install(FILES ${systemd_system_units} DESTINATION ${cli_examples}/systemd/system COMPONENT cli)
install(FILES ${CMAKE_SOURCE_DIR}/docs/prometheus/driftmark-alerts.yml DESTINATION ${cli_examples}/prometheus
  COMPONENT cli)
# The system units' user: systemd-sysusers makes it from this file at boot, and the package's
# postinst at once. Below the prefix, where systemd looks (/usr/lib, /usr/local/lib).
install(FILES ${PACKAGING_SOURCE_DIR}/driftmark.sysusers RENAME driftmark.conf DESTINATION lib/sysusers.d COMPONENT cli)

# One Debian package per component, each with the libraries it links declared by
# dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME driftmark)
set(CPACK_PACKAGE_VENDOR "The Driftmark project")
set(CPACK_PACKAGE_CONTACT "The Driftmark project" CACHE STRING "The Debian package's maintainer: name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(DRIFTMARK_WINDOW)
  set(CPACK_COMPONENTS_ALL gui cli)
else()
  set(CPACK_COMPONENTS_ALL cli)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME driftmark)
# Not linked, so unseen by dpkg-shlibdeps: Qt's display plugins (only recommended by Qt), and
# xdg-open, which opens the reports.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
set(CPACK_COMPONENT_GUI_DESCRIPTION "find the files and folders that changed on a drive
Driftmark records the state of a drive's file tree in a plain-text snapshot
file, and later compares the drive with such a snapshot, writing a plain-text
report of the files and folders that are new, modified or deleted since.
One small window drives it.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME driftmark-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION "find the files and folders that changed on a drive, from scripts
driftmark-cli records the state of a drive's file tree in a plain-text
snapshot file, compares the drive with such a snapshot, or two snapshots with
each other, and writes a plain-text report of the files and folders that are
new, modified or deleted; its exit status says whether anything changed. For
servers, scripts and timers: it needs no display and no Qt.")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${PACKAGING_SOURCE_DIR}/postinst)
# Maintainer scripts 0755, as Debian's policy has them, whatever the source's mode.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The installed tree and both packages, judged by the desktop's own validators.
if(BUILD_TESTING AND DRIFTMARK_WINDOW)
  add_test(NAME package_install
    COMMAND ${CMAKE_SOURCE_DIR}/tests/package_install.sh ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(package_install PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
