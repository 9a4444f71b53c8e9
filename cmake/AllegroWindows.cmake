# Allegro 4.4 for the Windows build: Debian's source of the version the Linux
# build uses, fetched, checked, patched and built once as a static library
# into a cache under the build tree, and again whenever the patch changes.
# Provides the target allegro::allegro.
set(allegro_version 4.4.3.1)
set(allegro_sha256 ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4)
set(allegro_cache ${CMAKE_BINARY_DIR}/allegro-cache)
set(allegro_source ${allegro_cache}/src/allegro-${allegro_version})
set(allegro_prefix ${allegro_cache}/install)
set(allegro_patch ${CMAKE_CURRENT_LIST_DIR}/allegro-windows-input-and-64bit.patch)

function(allegro_step what)
  execute_process(${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Allegro for Windows: ${what} failed:\n${out}")
  endif()
endfunction()

# The cached library is the one built with this very patch.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_patch})
file(SHA256 ${allegro_patch} patch_sha256)
set(allegro_stamp ${allegro_prefix}/patch.sha256)
set(built_with "")
if(EXISTS ${allegro_stamp} AND EXISTS ${allegro_prefix}/lib/liballeg.a)
  file(READ ${allegro_stamp} built_with)
endif()

if(NOT built_with STREQUAL patch_sha256)
  set(tarball ${allegro_cache}/allegro4.4_${allegro_version}.orig.tar.gz)
  if(NOT EXISTS ${tarball})
    message(STATUS "Allegro for Windows: fetching Debian's source")
    allegro_step("fetching the source"
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-allegro-source.sh ${allegro_cache}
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
  # The nested configure runs in a folder of its own: it gets the toolchain by
  # its full path, found as CMake finds a relative one (build tree first).
  get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
  if(NOT EXISTS ${toolchain})
    get_filename_component(toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  endif()
  allegro_step("configuring"
    COMMAND ${CMAKE_COMMAND} -S ${allegro_source} -B ${allegro_cache}/build
            -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=Release
            # The library asks for CMake 2.6, which CMake 4 no longer accepts.
            -DCMAKE_POLICY_VERSION_MINIMUM=3.5
            -DCMAKE_INSTALL_PREFIX=${allegro_prefix} -DSHARED=OFF -DWANT_ALLEGROGL=OFF
            -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_EXAMPLES=OFF
            -DWANT_TOOLS=OFF -DWANT_TESTS=OFF)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  allegro_step("building" COMMAND ${CMAKE_COMMAND} --build ${allegro_cache}/build -j ${cores})
  allegro_step("installing" COMMAND ${CMAKE_COMMAND} --install ${allegro_cache}/build)
  file(WRITE ${allegro_stamp} ${patch_sha256})
endif()

add_library(allegro::allegro STATIC IMPORTED)
set_target_properties(allegro::allegro PROPERTIES
  IMPORTED_LOCATION ${allegro_prefix}/lib/liballeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${allegro_prefix}/include
  INTERFACE_COMPILE_DEFINITIONS ALLEGRO_STATICLINK
  INTERFACE_LINK_LIBRARIES "dinput;ddraw;dxguid;winmm;dsound;gdi32;ole32;user32;kernel32")
set(ALLEGRO_LICENSE ${allegro_source}/docs/txt/license.txt)
