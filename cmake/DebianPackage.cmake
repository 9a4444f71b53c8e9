# The Debian package's own files: the changelog and the machine-readable
# copyright file in the doc folder of a game, and the control fields that
# scripts/make-deb.sh completes (architecture, size, Depends) when it builds
# the package from the installed tree.
set(doc ${CMAKE_INSTALL_DATADIR}/doc/lifetoy)
add_custom_command(OUTPUT changelog.gz
                   COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/data/debian/changelog > changelog.gz
                   DEPENDS data/debian/changelog)
add_custom_target(changelog ALL DEPENDS changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz data/debian/copyright DESTINATION ${doc})
configure_file(data/debian/control.in debian-control @ONLY)
