# Allegro 4.4 for the Windows build: Debian's source, patched for the
# faults found under Wine (cmake/allegro-windows-input-and-64bit.patch) and
# built once per machine with MinGW-w64 (cmake/AllegroFromSource.cmake).
# Provides the target allegro::allegro.
set(allegro_platform windows)
set(allegro_platform_name "Windows")
set(allegro_patch ${CMAKE_CURRENT_LIST_DIR}/allegro-windows-input-and-64bit.patch)
include(${CMAKE_CURRENT_LIST_DIR}/AllegroFromSource.cmake)

allegro_open()
if(NOT allegro_built)
  allegro_unpack()
  allegro_build(-- -DCMAKE_BUILD_TYPE=Release)
endif()
allegro_close()

add_library(allegro::allegro STATIC IMPORTED)
set_target_properties(allegro::allegro PROPERTIES
  IMPORTED_LOCATION ${allegro_prefix}/lib/liballeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${allegro_prefix}/include
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  INTERFACE_LINK_LIBRARIES "dinput;ddraw;dxguid;winmm;dsound;gdi32;ole32;user32;kernel32")
