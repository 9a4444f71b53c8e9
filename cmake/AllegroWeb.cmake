# Allegro 4.4 for the web build (Emscripten): Debian's source, with the web
# drivers of cmake/allegro-web/ copied in and registered by
# cmake/allegro-web.patch, built once per machine
# (cmake/AllegroFromSource.cmake). Provides the target allegro::allegro,
# whose users link the drivers' browser side and the yield (weballeg.h)
# with it.
set(allegro_platform web)
set(allegro_platform_name "the web")
set(allegro_patch ${CMAKE_CURRENT_LIST_DIR}/allegro-web.patch)
set(allegro_drivers_dir ${CMAKE_CURRENT_LIST_DIR}/allegro-web)
include(${CMAKE_CURRENT_LIST_DIR}/AllegroFromSource.cmake)

# Emscripten runs its JavaScript optimiser under node, which finds Debian's
# acorn only through NODE_PATH.
set(LIFETOY_NODE_PATH /usr/share/nodejs CACHE PATH "Where node finds acorn for Emscripten")

# Sound, X11, the Linux console and modules have no place in a page. The
# constructor test runs a test program, which Emscripten's emulator (node
# with a flag node 20 refuses) cannot: its answer is given. The build type
# is MinSizeRel: the page carries every byte of the library it uses.
set(allegro_options
  -DCMAKE_BUILD_TYPE=MinSizeRel -DWANT_MODULES=OFF -DWANT_X11=OFF -DWANT_OSS=OFF -DWANT_ALSA=OFF
  -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DWANT_LINUX_CONSOLE=OFF -DRT_LIBRARY=m
  -DALLEGRO_USE_CONSTRUCTOR=1)

# The drivers in a fixed order, by name: in the key, and where each is copied
# (the yield's header among the library's headers, the rest beside its
# sources).
file(GLOB allegro_drivers RELATIVE ${allegro_drivers_dir} ${allegro_drivers_dir}/*)
list(SORT allegro_drivers)
set(drivers_digest "")
set(driver_copies "")
foreach(name IN LISTS allegro_drivers)
  file(SHA256 ${allegro_drivers_dir}/${name} digest)
  string(APPEND drivers_digest "${name} ${digest} ")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_drivers_dir}/${name})
  if(name STREQUAL "weballeg.h")
    list(APPEND driver_copies ${allegro_drivers_dir}/${name} include)
  else()
    list(APPEND driver_copies ${allegro_drivers_dir}/${name} src/web)
  endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_drivers_dir})

# The configure's answers, where they were taken from this Emscripten
# (allegro-web-checks/<version>.cmake); any other version measures its own.
# In the key by their content: the file's path names the checkout.
set(allegro_checks_file ${CMAKE_CURRENT_LIST_DIR}/allegro-web-checks/${EMSCRIPTEN_VERSION}.cmake)
set(allegro_checks "")
set(allegro_checks_digest "")
if(EXISTS ${allegro_checks_file})
  set(allegro_checks -C ${allegro_checks_file})
  file(SHA256 ${allegro_checks_file} allegro_checks_digest)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_checks_file})
endif()

allegro_open(${EMSCRIPTEN_VERSION} ${allegro_options} ${drivers_digest} ${allegro_checks_digest})
if(NOT allegro_built)
  allegro_unpack(${driver_copies})
  # Emscripten checks its tools on every call (0.3 s of each of its calls
  # here, one for each of the library's 123 sources); the program's own
  # configure has just checked them.
  allegro_build(NODE_PATH=${LIFETOY_NODE_PATH} EMCC_SKIP_SANITY_CHECK=1 --
                ${allegro_checks} ${allegro_options})
endif()
allegro_close()

# The browser side of the drivers, and the yield: allegro_web_yield() and
# allegro_web_wait() unwind and rewind the program's stack (Asyncify). The library shuts its drivers
# down from atexit(), which runs only when the program's exit ends the
# runtime.
set(ALLEGRO_WEB_JS_LIBRARY ${allegro_prefix}/lib/library_allegro_web.js)
add_library(allegro::allegro STATIC IMPORTED)
set_target_properties(allegro::allegro PROPERTIES
  IMPORTED_LOCATION ${allegro_prefix}/lib/liballeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${allegro_prefix}/include
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  INTERFACE_LINK_OPTIONS
    "--js-library=${ALLEGRO_WEB_JS_LIBRARY};-sASYNCIFY;-sASYNCIFY_IMPORTS=allegro_web_yield,allegro_web_wait;-sEXIT_RUNTIME=1"
  INTERFACE_LINK_DEPENDS ${ALLEGRO_WEB_JS_LIBRARY})
