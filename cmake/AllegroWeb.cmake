# Allegro 4.4 for the web build (Emscripten): Debian's source of the version
# the Linux build uses, fetched and checked as the Windows build does, with
# the web drivers of cmake/allegro-web/ copied in and registered by
# cmake/allegro-web.patch, built as a static library once per machine, into
# LIFETOY_CACHE (the scripts pass the user's cache; by default the build
# tree). A library is kept under a key of all that makes it (the version,
# the patch, the drivers, the compiler, the toolchain file and the options),
# so a change to any of them builds a new one, and a second checkout of the
# same source builds none. Provides the target allegro::allegro, whose users
# link the drivers' browser side and the yield (weballeg.h) with it.
set(allegro_version 4.4.3.1)
set(allegro_sha256 ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4)
set(allegro_patch ${CMAKE_CURRENT_LIST_DIR}/allegro-web.patch)
set(allegro_drivers_dir ${CMAKE_CURRENT_LIST_DIR}/allegro-web)
set(LIFETOY_CACHE ${CMAKE_BINARY_DIR} CACHE PATH
    "Where the web build keeps the library it builds, for every build tree")

# Emscripten runs its JavaScript optimiser under node, which finds Debian's
# acorn only through NODE_PATH.
set(LIFETOY_NODE_PATH /usr/share/nodejs CACHE PATH "Where node finds acorn for Emscripten")
set(emscripten_env ${CMAKE_COMMAND} -E env NODE_PATH=${LIFETOY_NODE_PATH})

function(allegro_step what)
  execute_process(${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Allegro for the web: ${what} failed:\n${out}")
  endif()
endfunction()

# Sound, X11, the Linux console and modules have no place in a page. The
# constructor test runs a test program, which Emscripten's emulator (node
# with a flag node 20 refuses) cannot: its answer is given. The build type
# is MinSizeRel: the page carries every byte of the library it uses.
set(allegro_options
  -DCMAKE_BUILD_TYPE=MinSizeRel -DSHARED=OFF -DWANT_MODULES=OFF -DWANT_X11=OFF -DWANT_OSS=OFF
  -DWANT_ALSA=OFF -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF -DWANT_LINUX_CONSOLE=OFF -DRT_LIBRARY=m
  -DALLEGRO_USE_CONSTRUCTOR=1 -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF
  -DWANT_JPGALLEG=OFF -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF)

# The drivers in a fixed order, by name: the key, and what is copied.
file(GLOB allegro_drivers RELATIVE ${allegro_drivers_dir} ${allegro_drivers_dir}/*)
list(SORT allegro_drivers)
set(drivers_digest "")
foreach(name IN LISTS allegro_drivers)
  file(SHA256 ${allegro_drivers_dir}/${name} digest)
  string(APPEND drivers_digest "${name} ${digest}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_drivers_dir}/${name})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_patch} ${allegro_drivers_dir})

file(SHA256 ${allegro_patch} patch_sha256)
file(SHA256 ${CMAKE_TOOLCHAIN_FILE} toolchain_sha256)
string(SHA256 allegro_key "${allegro_version} ${patch_sha256} ${toolchain_sha256} \
${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION} ${EMSCRIPTEN_VERSION} ${allegro_options}
${drivers_digest}")
string(SUBSTRING ${allegro_key} 0 16 allegro_key)
set(allegro_cache ${LIFETOY_CACHE}/allegro-${allegro_version}-web-${allegro_key})
set(allegro_source ${allegro_cache}/src/allegro-${allegro_version})
set(allegro_prefix ${allegro_cache}/install)
set(allegro_stamp ${allegro_prefix}/built)

# Two builds at once (two checkouts) take turns; the second finds the library
# made.
file(MAKE_DIRECTORY ${LIFETOY_CACHE})
file(LOCK ${LIFETOY_CACHE}/allegro-web.lock GUARD FILE TIMEOUT 1800)
if(NOT EXISTS ${allegro_stamp})
  set(tarball ${LIFETOY_CACHE}/allegro4.4_${allegro_version}.orig.tar.gz)
  if(NOT EXISTS ${tarball})
    message(STATUS "Allegro for the web: fetching Debian's source")
    allegro_step("fetching the source"
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-allegro-source.sh ${LIFETOY_CACHE}
              ${allegro_sha256})
  endif()
  file(SHA256 ${tarball} have)
  if(NOT have STREQUAL allegro_sha256)
    message(FATAL_ERROR "Allegro for the web: ${tarball} has SHA-256 ${have}, not ${allegro_sha256}")
  endif()
  message(STATUS "Allegro for the web: building a static library (a few minutes)")
  file(REMOVE_RECURSE ${allegro_cache}/src ${allegro_cache}/build ${allegro_prefix})
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${allegro_cache}/src)
  foreach(name IN LISTS allegro_drivers)
    if(name STREQUAL "weballeg.h")
      file(COPY ${allegro_drivers_dir}/${name} DESTINATION ${allegro_source}/include)
    else()
      file(COPY ${allegro_drivers_dir}/${name} DESTINATION ${allegro_source}/src/web)
    endif()
  endforeach()
  allegro_step("patching" COMMAND patch -p1 -i ${allegro_patch}
               WORKING_DIRECTORY ${allegro_source})
  # The caller's flags name its own checkout; the library's name only the
  # cache, and map that away too, so that the library is the same wherever
  # it is built.
  allegro_step("configuring"
    COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
            NODE_PATH=${LIFETOY_NODE_PATH}
            ${CMAKE_COMMAND} -S ${allegro_source} -B ${allegro_cache}/build
            -DCMAKE_C_FLAGS=-ffile-prefix-map=${allegro_cache}=allegro
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            # The library asks for CMake 2.6, which CMake 4 no longer accepts.
            -DCMAKE_POLICY_VERSION_MINIMUM=3.5
            -DCMAKE_INSTALL_PREFIX=${allegro_prefix} ${allegro_options})
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  allegro_step("building"
    COMMAND ${emscripten_env} ${CMAKE_COMMAND} --build ${allegro_cache}/build -j ${cores})
  allegro_step("installing" COMMAND ${CMAKE_COMMAND} --install ${allegro_cache}/build)
  file(REMOVE_RECURSE ${allegro_cache}/build)
  file(WRITE ${allegro_stamp} "")
endif()
file(LOCK ${LIFETOY_CACHE}/allegro-web.lock RELEASE)

# The browser side of the drivers, and the yield: allegro_web_yield() unwinds
# and rewinds the program's stack (Asyncify). The library shuts its drivers
# down from atexit(), which runs only when the program's exit ends the
# runtime.
set(ALLEGRO_WEB_JS_LIBRARY ${allegro_prefix}/lib/library_allegro_web.js)
add_library(allegro::allegro STATIC IMPORTED)
set_target_properties(allegro::allegro PROPERTIES
  IMPORTED_LOCATION ${allegro_prefix}/lib/liballeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${allegro_prefix}/include
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  INTERFACE_LINK_OPTIONS
    "--js-library=${ALLEGRO_WEB_JS_LIBRARY};-sASYNCIFY;-sASYNCIFY_IMPORTS=allegro_web_yield;-sEXIT_RUNTIME=1"
  INTERFACE_LINK_DEPENDS ${ALLEGRO_WEB_JS_LIBRARY})
set(ALLEGRO_LICENSE ${allegro_source}/docs/txt/license.txt)
