# Allegro 4.4 for the Windows build: Debian's source of the version the Linux
# build uses, fetched, checked, patched and built as a static library once
# per machine, into LIFETOY_CACHE (the scripts pass the user's cache; by
# default the build tree). A library is kept under a key of all that makes
# it (the version, the patch, the compiler and the toolchain file), so a
# change to any of them builds a new one, and a second checkout of the same
# source builds none. Provides the target allegro::allegro.
set(allegro_version 4.4.3.1)
set(allegro_sha256 ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4)
set(allegro_patch ${CMAKE_CURRENT_LIST_DIR}/allegro-windows-input-and-64bit.patch)
set(LIFETOY_CACHE ${CMAKE_BINARY_DIR} CACHE PATH
    "Where the Windows build keeps the library it builds, for every build tree")

function(allegro_step what)
  execute_process(${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Allegro for Windows: ${what} failed:\n${out}")
  endif()
endfunction()

# The nested configure runs in a folder of its own: it gets the toolchain by
# its full path, found as CMake finds a relative one (build tree first).
get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
if(NOT EXISTS ${toolchain})
  get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_patch})
file(SHA256 ${allegro_patch} patch_sha256)
file(SHA256 ${toolchain} toolchain_sha256)
string(SHA256 allegro_key "${allegro_version} ${patch_sha256} ${toolchain_sha256} \
${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION}")
string(SUBSTRING ${allegro_key} 0 16 allegro_key)
set(allegro_cache ${LIFETOY_CACHE}/allegro-${allegro_version}-windows-${allegro_key})
set(allegro_source ${allegro_cache}/src/allegro-${allegro_version})
set(allegro_prefix ${allegro_cache}/install)
set(allegro_stamp ${allegro_prefix}/built)

# Two builds at once (two checkouts) take turns; the second finds the library
# made.
file(MAKE_DIRECTORY ${LIFETOY_CACHE})
file(LOCK ${LIFETOY_CACHE}/allegro-windows.lock GUARD FILE TIMEOUT 1800)
if(NOT EXISTS ${allegro_stamp})
  set(tarball ${LIFETOY_CACHE}/allegro4.4_${allegro_version}.orig.tar.gz)
  if(NOT EXISTS ${tarball})
    message(STATUS "Allegro for Windows: fetching Debian's source")
    allegro_step("fetching the source"
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-allegro-source.sh ${LIFETOY_CACHE}
              ${allegro_sha256})
  endif()
  file(SHA256 ${tarball} have)
  if(NOT have STREQUAL allegro_sha256)
    message(FATAL_ERROR "Allegro for Windows: ${tarball} has SHA-256 ${have}, not ${allegro_sha256}")
  endif()
  message(STATUS "Allegro for Windows: building a static library")
  file(REMOVE_RECURSE ${allegro_cache}/src ${allegro_cache}/build ${allegro_prefix})
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${allegro_cache}/src)
  allegro_step("patching" COMMAND patch -p1 -i ${allegro_patch}
               WORKING_DIRECTORY ${allegro_source})
  # The caller's flags name its own checkout; the library's name only the
  # cache, and map that away too, so that the library is the same wherever
  # it is built.
  allegro_step("configuring"
    COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS
            ${CMAKE_COMMAND} -S ${allegro_source} -B ${allegro_cache}/build
            -DCMAKE_C_FLAGS=-ffile-prefix-map=${allegro_cache}=allegro
            -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=Release
            # The library asks for CMake 2.6, which CMake 4 no longer accepts.
            -DCMAKE_POLICY_VERSION_MINIMUM=3.5
            -DCMAKE_INSTALL_PREFIX=${allegro_prefix} -DSHARED=OFF -DWANT_ALLEGROGL=OFF
            -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_EXAMPLES=OFF
            -DWANT_TOOLS=OFF -DWANT_TESTS=OFF)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  allegro_step("building" COMMAND ${CMAKE_COMMAND} --build ${allegro_cache}/build -j ${cores})
  allegro_step("installing" COMMAND ${CMAKE_COMMAND} --install ${allegro_cache}/build)
  file(REMOVE_RECURSE ${allegro_cache}/build)
  file(WRITE ${allegro_stamp} "")
endif()
file(LOCK ${LIFETOY_CACHE}/allegro-windows.lock RELEASE)

add_library(allegro::allegro STATIC IMPORTED)
set_target_properties(allegro::allegro PROPERTIES
  IMPORTED_LOCATION ${allegro_prefix}/lib/liballeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${allegro_prefix}/include
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  INTERFACE_LINK_LIBRARIES "dinput;ddraw;dxguid;winmm;dsound;gdi32;ole32;user32;kernel32")
set(ALLEGRO_LICENSE ${allegro_source}/docs/txt/license.txt)
