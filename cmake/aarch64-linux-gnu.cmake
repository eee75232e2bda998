# Cross build for arm64 (a phone's processor, where `char` is unsigned): Debian's aarch64 cross
# compiler over a sysroot of Debian's arm64 packages (scripts/arm64-sysroot), tests run under
# qemu-user. DP_ARM64_SYSROOT names the sysroot; by default build/arm64-sysroot of the source tree.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

if(NOT DP_ARM64_SYSROOT)
  get_filename_component(DP_ARM64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot" ABSOLUTE)
endif()
set(DP_ARM64_SYSROOT "${DP_ARM64_SYSROOT}" CACHE PATH "The arm64 sysroot (scripts/arm64-sysroot)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DP_ARM64_SYSROOT)
if(NOT EXISTS "${DP_ARM64_SYSROOT}/usr/include/stdio.h")
  message(FATAL_ERROR "arm64 cross build: no sysroot at ${DP_ARM64_SYSROOT} "
                      "(make it with scripts/arm64-sysroot ${DP_ARM64_SYSROOT})")
endif()

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${DP_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${DP_ARM64_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_DIR} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${DP_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${DP_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${DP_ARM64_SYSROOT}")

# Test programs (and gtest's test discovery) run in qemu with the sysroot's loader and libraries.
find_program(DP_QEMU_AARCH64 qemu-aarch64)
if(DP_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${DP_QEMU_AARCH64};-L;${DP_ARM64_SYSROOT}")
endif()
