# Cross-compiling for 64-bit ARM Debian (Raspberry Pi OS 64-bit among them)
# with Debian's cross GCC, against an arm64 root tree that
# scripts/make-sysroot.sh makes: pass it as LIFETOY_SYSROOT.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
if(NOT LIFETOY_SYSROOT)
  message(FATAL_ERROR "set LIFETOY_SYSROOT to the arm64 root tree (scripts/make-sysroot.sh)")
endif()
set(CMAKE_SYSROOT ${LIFETOY_SYSROOT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LIFETOY_SYSROOT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the tree's own .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${LIFETOY_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    ${LIFETOY_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${LIFETOY_SYSROOT}/usr/share/pkgconfig)
