# Debian's source of the Allegro 4.4 the Linux build uses, for the builds
# that make the library themselves (Windows, the web): fetched once per
# machine into LIFETOY_CACHE and checked against its SHA-256, then unpacked,
# patched and built into a folder of the cache named after all that makes
# the library, so that a change to any of it builds a new one and a second
# checkout of the same source builds none. The scripts pass the user's
# cache as LIFETOY_CACHE; by default it is the build tree.
#
# A platform's file sets allegro_platform (in the folder's name),
# allegro_platform_name (in messages) and allegro_patch, then:
#   allegro_open(KEY...)      names the folder from the version, the patch,
#                             the toolchain file, the compiler and KEY (what
#                             else makes the library), sets
#                             allegro_cache, allegro_source, allegro_prefix,
#                             takes the cache's lock, and sets allegro_built
#   allegro_unpack([FILE DEST]...)  when not built: the source, fetched if
#                             need be, checked and unpacked, each FILE copied
#                             into DEST (relative to the source), patched
#   allegro_build(ENV... -- OPTION...)  configures, builds and installs it
#                             with the toolchain, under `cmake -E env ENV`
#   allegro_close()           marks it built and releases the lock
set(allegro_version 4.4.3.1)
set(allegro_sha256 ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4)
set(LIFETOY_CACHE ${CMAKE_BINARY_DIR} CACHE PATH
    "Where the builds that make the Allegro library keep it, for every build tree")

function(allegro_step what)
  execute_process(${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Allegro for ${allegro_platform_name}: ${what} failed:\n${out}")
  endif()
endfunction()

macro(allegro_open)
  # The nested configure runs in a folder of its own: it gets the toolchain
  # by its full path, found as CMake finds a relative one (build tree first).
  get_filename_component(allegro_toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE
                         BASE_DIR ${CMAKE_BINARY_DIR})
  if(NOT EXISTS ${allegro_toolchain})
    get_filename_component(allegro_toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE
                           BASE_DIR ${PROJECT_SOURCE_DIR})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${allegro_patch})
  file(SHA256 ${allegro_patch} allegro_patch_sha256)
  file(SHA256 ${allegro_toolchain} allegro_toolchain_sha256)
  string(SHA256 allegro_key "${allegro_version} ${allegro_patch_sha256} \
${allegro_toolchain_sha256} ${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION} ${ARGN}")
  string(SUBSTRING ${allegro_key} 0 16 allegro_key)
  set(allegro_cache ${LIFETOY_CACHE}/allegro-${allegro_version}-${allegro_platform}-${allegro_key})
  set(allegro_source ${allegro_cache}/src/allegro-${allegro_version})
  set(allegro_prefix ${allegro_cache}/install)
  # Two builds at once (two checkouts) take turns; the second finds the
  # library made.
  file(MAKE_DIRECTORY ${LIFETOY_CACHE})
  file(LOCK ${LIFETOY_CACHE}/allegro-${allegro_platform}.lock GUARD FILE TIMEOUT 1800)
  set(allegro_built FALSE)
  if(EXISTS ${allegro_prefix}/built)
    set(allegro_built TRUE)
  endif()
endmacro()

function(allegro_unpack)
  set(tarball ${LIFETOY_CACHE}/allegro4.4_${allegro_version}.orig.tar.gz)
  # Every platform's build takes the same source, and two may start at once
  # (scripts/test.sh builds the web page beside the Windows build): one
  # fetches it, while the other waits for it.
  file(LOCK ${LIFETOY_CACHE}/allegro-source.lock GUARD FUNCTION TIMEOUT 600)
  if(NOT EXISTS ${tarball})
    message(STATUS "Allegro for ${allegro_platform_name}: fetching Debian's source")
    allegro_step("fetching the source"
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-allegro-source.sh ${LIFETOY_CACHE}
              ${allegro_sha256})
  endif()
  file(SHA256 ${tarball} have)
  if(NOT have STREQUAL allegro_sha256)
    message(FATAL_ERROR "Allegro for ${allegro_platform_name}: ${tarball} has SHA-256 ${have}, \
not ${allegro_sha256}")
  endif()
  message(STATUS "Allegro for ${allegro_platform_name}: building a static library")
  file(REMOVE_RECURSE ${allegro_cache}/src ${allegro_cache}/build ${allegro_prefix})
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${allegro_cache}/src)
  set(files ${ARGN})
  while(files)
    list(POP_FRONT files file destination)
    file(COPY ${file} DESTINATION ${allegro_source}/${destination})
  endwhile()
  allegro_step("patching" COMMAND patch -p1 -i ${allegro_patch} WORKING_DIRECTORY ${allegro_source})
endfunction()

function(allegro_build)
  list(FIND ARGN -- split)
  list(SUBLIST ARGN 0 ${split} env)
  math(EXPR first "${split} + 1")
  list(SUBLIST ARGN ${first} -1 options)
  # The caller's flags name its own checkout; the library's name only the
  # cache, and map that away too, so that the library is the same wherever
  # it is built. Its sources compile through the compiler launcher named in
  # LIFETOY_ALLEGRO_LAUNCHER, if any (the tests' compiler cache): a CMake
  # list, escaped to reach the library's configure as one argument.
  string(REPLACE ";" "\\;" launcher "$ENV{LIFETOY_ALLEGRO_LAUNCHER}")
  allegro_step("configuring"
    COMMAND ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS ${env}
            ${CMAKE_COMMAND} -S ${allegro_source} -B ${allegro_cache}/build
            -DCMAKE_C_FLAGS=-ffile-prefix-map=${allegro_cache}=allegro
            "-DCMAKE_C_COMPILER_LAUNCHER=${launcher}"
            -DCMAKE_TOOLCHAIN_FILE=${allegro_toolchain}
            # The library asks for CMake 2.6, which CMake 4 no longer accepts.
            -DCMAKE_POLICY_VERSION_MINIMUM=3.5
            -DCMAKE_INSTALL_PREFIX=${allegro_prefix} -DSHARED=OFF -DWANT_ALLEGROGL=OFF
            -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_EXAMPLES=OFF
            -DWANT_TOOLS=OFF -DWANT_TESTS=OFF ${options})
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  allegro_step("building"
    COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} --build ${allegro_cache}/build -j ${cores})
  allegro_step("installing" COMMAND ${CMAKE_COMMAND} --install ${allegro_cache}/build)
  file(REMOVE_RECURSE ${allegro_cache}/build)
endfunction()

macro(allegro_close)
  if(NOT allegro_built)
    file(WRITE ${allegro_prefix}/built "")
  endif()
  file(LOCK ${LIFETOY_CACHE}/allegro-${allegro_platform}.lock RELEASE)
  set(ALLEGRO_LICENSE ${allegro_source}/docs/txt/license.txt)
endmacro()
