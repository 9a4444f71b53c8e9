# The Windows program and the files of its zip (scripts/package-windows.sh
# makes the zip): the icon, version information and application manifest as
# resources; linked
# statically, so that it needs no DLL beyond Windows' own.
enable_language(RC)
set(LIFETOY_ICON ${PROJECT_SOURCE_DIR}/data/icons/lifetoy.ico)
set(LIFETOY_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/lifetoy.manifest)
configure_file(data/windows/lifetoy.manifest.in ${LIFETOY_MANIFEST} @ONLY)
configure_file(data/windows/lifetoy.rc.in lifetoy.rc @ONLY)
target_sources(lifetoy PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/lifetoy.rc)
# A GUI program (no console window), with the C and C++ runtimes built in;
# its header carries no build time, so that the same source makes the same
# bytes.
target_link_options(lifetoy PRIVATE -static -mwindows -Wl,--no-insert-timestamp)

# Text files with Windows line ends and names that open on a double-click.
configure_file(data/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
configure_file(${ALLEGRO_LICENSE} ALLEGRO-LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
install(TARGETS lifetoy RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
              ${CMAKE_CURRENT_BINARY_DIR}/ALLEGRO-LICENSE.txt DESTINATION .)
