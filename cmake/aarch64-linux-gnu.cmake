# Cross build for 64-bit ARM Linux with the GNU cross compiler (Debian:
# g++-aarch64-linux-gnu); the tests, and the programs they start, run under
# QEMU user mode (Debian: qemu-user) with the cross libraries.
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(ROMLIST_ARM64_ROOT /usr/aarch64-linux-gnu)

# The emulator starts the cross root's dynamic loader, which finds the
# libraries there. QEMU's own -L option would do the same, but it also
# redirects every absolute path that exists under the cross root: the
# program would list the cross root's directory for "/" and see a file
# system that no ARM machine has.
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-aarch64
    ${ROMLIST_ARM64_ROOT}/lib/ld-linux-aarch64.so.1
    --library-path ${ROMLIST_ARM64_ROOT}/lib)

# Libraries, headers and packages from the cross root only; programs from
# the host.
set(CMAKE_FIND_ROOT_PATH ${ROMLIST_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Its Debian packages are for arm64 (dpkg would name the build machine's).
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
