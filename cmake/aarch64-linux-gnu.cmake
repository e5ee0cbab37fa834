# CMake toolchain file: cross-compile for aarch64 Linux with Debian's aarch64-linux-gnu compilers, and run
# the target's programs (ctest, gtest_discover_tests, the whole runs) under qemu user emulation.
#   apt-get install --no-install-recommends g++-aarch64-linux-gnu qemu-user-static
#   cmake --preset aarch64     (or -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER   aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Look for target headers/libraries only in the target's sysroot, for tools only on the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's dynamic loader and libraries come from the sysroot.
find_program(QEMU_EXECUTABLE qemu-aarch64-static)
if(QEMU_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_EXECUTABLE} -L /usr/aarch64-linux-gnu)
endif()
