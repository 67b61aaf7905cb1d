# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package.sh: qinghe-receipts_<version>_amd64.deb).
#
# Installed: the program and receipt-render, the desktop entry, the icon in the hicolor theme
# (SVG and PNG sizes), the AppStream metainfo, a man page per command, and the package's
# copyright and changelog. The program carries its Data defaults inside itself and makes the
# per-user Data folder on first start, so nothing else is installed.

include(GNUInstallDirs)

set(QINGHE_PACKAGE_NAME qinghe-receipts)
set(QINGHE_APP_ID cn.qinghe.receipts)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QINGHE_PACKAGE_NAME})

install(TARGETS qinghe-receipts receipt-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${packaging_dir}/qinghe-receipts.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

install(FILES ${packaging_dir}/icons/qinghe-receipts.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${packaging_dir}/icons/qinghe-receipts-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME qinghe-receipts.png)
endforeach()

# The package's changelog names the release this build is: its newest entry must carry
# PROJECT_VERSION, and its date is the release date the metainfo gives.
file(STRINGS ${packaging_dir}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${QINGHE_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must start with the entry of version ${PROJECT_VERSION}")
endif()
file(STRINGS ${packaging_dir}/changelog changelog_dates REGEX "^ -- .*  [A-Z][a-z][a-z], ")
list(GET changelog_dates 0 changelog_date)
string(REGEX REPLACE ".*, ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) .*" "\\3;\\2;\\1" changelog_date "${changelog_date}")
list(POP_FRONT changelog_date year month_name day)
string(FIND "JanFebMarAprMayJunJulAugSepOctNovDec" "${month_name}" month)
math(EXPR month "${month} / 3 + 101")  # 101..112: the last two digits are the month
math(EXPR day "${day} + 100")
string(SUBSTRING ${month} 1 2 month)
string(SUBSTRING ${day} 1 2 day)
set(QINGHE_RELEASE_DATE ${year}-${month}-${day})

configure_file(${packaging_dir}/${QINGHE_APP_ID}.metainfo.xml ${packaging_out}/${QINGHE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${QINGHE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages and the changelog go in compressed as Debian wants them (gzip -9n: best compression,
# no name or time stamp in the header). Where there is no gzip (Windows) they are left out.
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM AND UNIX)
  set(compressed)
  foreach(page qinghe-receipts.1 receipt-render.1)
    add_custom_command(OUTPUT ${packaging_out}/${page}.gz
      COMMAND ${GZIP_PROGRAM} -9nc ${packaging_dir}/man/${page} > ${packaging_out}/${page}.gz
      DEPENDS ${packaging_dir}/man/${page} VERBATIM)
    list(APPEND compressed ${packaging_out}/${page}.gz)
    install(FILES ${packaging_out}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_command(OUTPUT ${packaging_out}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${packaging_dir}/changelog > ${packaging_out}/changelog.gz
    DEPENDS ${packaging_dir}/changelog VERBATIM)
  list(APPEND compressed ${packaging_out}/changelog.gz)
  add_custom_target(qinghe_packaging_files ALL DEPENDS ${compressed})
  install(FILES ${packaging_out}/changelog.gz DESTINATION ${doc_dir})
endif()
install(FILES ${packaging_dir}/copyright DESTINATION ${doc_dir})

# ---- CPack: the Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QINGHE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Qinghe Receipts developers")
set(CPACK_PACKAGE_CONTACT "Qinghe Receipts developers <packaging@qinghe-receipts.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fee receipts for training schools (青禾培训收据助手)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A desktop program with which a training school or tutoring centre issues\n\
paper fee receipts. An operator signs in and fills in a receipt (student,\n\
course lines, payment and staff); the program numbers it, computes the\n\
amounts, writes the total in Chinese capital numerals, stores it in an\n\
SQLite database and prints it on the school's own template.\n\
.\n\
It also keeps the lists of students, courses and staff, shows receipt and\n\
sales statistics, exports them to Excel, Word and HTML, and backs up and\n\
restores its data. The interface is Chinese or English.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries linked: computed by dpkg-shlibdeps. Plugins Qt loads at run time are not linked, so
# they are named here: the SQLite driver and the platform plugins (xcb, wayland). The interface is
# Chinese by default, so the CJK font is needed to read the login at all.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-noto-cjk")
# The PostgreSQL driver for desks that share a server (optional); Qt's own dialogs in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, postgresql-client, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
