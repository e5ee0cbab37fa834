# CMake toolchain file: cross-compile for s390x Linux with Debian's s390x-linux-gnu compilers, and run
# the target's programs (ctest, gtest_discover_tests, the whole runs) under qemu user emulation.
#   apt-get install --no-install-recommends g++-s390x-linux-gnu qemu-user-static
#   cmake --preset s390x     (or -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER   s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

# Look for target headers/libraries only in the target's sysroot, for tools only on the host.
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's dynamic loader and libraries come from the sysroot.
find_program(QEMU_EXECUTABLE qemu-s390x-static)
if(QEMU_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_EXECUTABLE} -L /usr/s390x-linux-gnu)
endif()
