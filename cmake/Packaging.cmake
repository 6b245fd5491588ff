# Installation (GNU layout) and the Debian package made from it by CPack: `cmake --install build
# --prefix P` gives working programs in P/bin; `cpack -G DEB` in the build folder makes the package.
# Included at the end of the top-level file, so the programs of every folder are known here.

include(GNUInstallDirs)
# Debian looks for a package's documents under the package's name.
set(CORVANE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/corvane")

# The windows' pictures, the skins and the schema are compiled into the programs as Qt resources,
# so the programs need no data files of their own.
set(CORVANE_INSTALLED_PROGRAMS corvane setwarden corvane-setup)
foreach(program IN ITEMS corvane-print corvane-import corvane-import-window corvane-copy-roll)
    if(TARGET ${program})
        list(APPEND CORVANE_INSTALLED_PROGRAMS ${program})
    endif()
endforeach()
install(TARGETS ${CORVANE_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Access reader process of the import: a helper, found by the import programs at
# ../libexec/corvane beside their own folder.
if(TARGET corvane-access-reader)
    install(TARGETS corvane-access-reader RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/corvane)
endif()

set(packaging "${PROJECT_SOURCE_DIR}/packaging")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${packaging}/debian/copyright"
    DESTINATION ${CORVANE_INSTALL_DOCDIR})
install(FILES "${packaging}/org.corvane.Corvane.desktop" "${packaging}/org.corvane.Setwarden.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET corvane-import-window)
    install(FILES "${packaging}/org.corvane.CorvaneImport.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
install(FILES "${packaging}/icons/org.corvane.Corvane.svg" "${packaging}/icons/org.corvane.Setwarden.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES "${packaging}/org.corvane.Corvane.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the package's change log, compressed as Debian installs them (gzip -n keeps the
# compressed files the same from build to build).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(CORVANE_DEBIAN_REVISION 1)
set(CORVANE_DEBIAN_VERSION "${PROJECT_VERSION}-${CORVANE_DEBIAN_REVISION}")
configure_file("${packaging}/debian/changelog.in" "${PROJECT_BINARY_DIR}/packaging/changelog.Debian" @ONLY)
set(compressed)
function(corvane_compress source target)
    add_custom_command(OUTPUT "${target}"
        COMMAND "${GZIP_PROGRAM}" -9 -n -c "${source}" > "${target}"
        DEPENDS "${source}" VERBATIM)
    set(compressed ${compressed} "${target}" PARENT_SCOPE)
endfunction()
corvane_compress("${PROJECT_BINARY_DIR}/packaging/changelog.Debian"
    "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz")
install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz" DESTINATION ${CORVANE_INSTALL_DOCDIR})
foreach(program IN LISTS CORVANE_INSTALLED_PROGRAMS)
    set(page "${PROJECT_SOURCE_DIR}/docs/man/${program}.1")
    if(EXISTS "${page}")
        corvane_compress("${page}" "${PROJECT_BINARY_DIR}/man/${program}.1.gz")
        install(FILES "${PROJECT_BINARY_DIR}/man/${program}.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endforeach()
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/man")
add_custom_target(corvane_compressed_docs ALL DEPENDS ${compressed})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Tavrel Software")
set(CPACK_PACKAGE_CONTACT "Tavrel Software <corvane@corvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "membership roll of a fire company's mutual-aid association")
# Debian shows the description in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane keeps the membership roll of a fire company's mutual-aid association:
members with their beneficiaries, removals with a recorded reason and date, a
list of non-members, document files attached to members, bulk flags for a
mailing, and printed lists. Setwarden, its settings utility, sets the paths,
backs up the database (also on a schedule, without a window) and compacts and
repairs it.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVANE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvane.org/")
# The libraries the programs link (Qt, SQLite, libxlsxwriter for spreadsheets) are found by
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load at run time without linking it: the SQLite driver of Qt SQL, the fonts the
# windows and reports are laid out with, and gLabels' label stock. The PostgreSQL driver serves a
# shared roll on a server, and PostgreSQL's client programs (pg_dump) back it up.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-liberation, glabels-data")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, postgresql-client, fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
