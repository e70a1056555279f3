# Cross build for ARM64 Linux (aarch64-linux-gnu) on an x86-64 Debian: clang
# with --target=aarch64-linux-gnu and lld, against Debian's arm64 development
# packages installed beside the host's by multiarch (dpkg --add-architecture
# arm64; scripts/packages-cross.txt): their headers under
# /usr/include/aarch64-linux-gnu, their libraries under
# /usr/lib/aarch64-linux-gnu. The programs and the tests run under
# qemu-user's qemu-aarch64, which takes the arm64 loader and libraries from /.
#
# Debian's aarch64-linux-gnu-g++ would do as a compiler, but it cannot be
# installed beside gcc-multilib, which the -m32 builds of the host need.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Debian 12's clang 16. Its default clang, 14, miscompiles functions that
# return a std::optional of a small integer from several places for
# AArch64: where one path returns no value, the returned register keeps
# whatever a register held before, and the "has a value" flag with it (the
# keyboard BIOS's event() then reports a key for a Shift's release).
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
# The host's ld cannot link for ARM64; lld (clang 16's, lld-16) links for
# every target.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT -fuse-ld=lld)
endforeach()

# Libraries and headers only of the target's architecture: the multiarch
# folders come first, and no host library in /usr/lib/x86_64-linux-gnu is
# on the search path. pkg-config (where a find module uses it) reads the
# arm64 .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# ctest runs the tests, and the build anything it runs of its own, under
# the emulator.
find_program(ZOL_QEMU_AARCH64 qemu-aarch64)
if(NOT ZOL_QEMU_AARCH64)
  message(FATAL_ERROR " missing qemu-aarch64 for the ARM64 build's tests: install the Debian package qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOL_QEMU_AARCH64} -L /)
