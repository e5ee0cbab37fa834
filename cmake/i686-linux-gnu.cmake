# CMake toolchain file: cross-compile for i686 Linux with Debian's i686-linux-gnu compilers, and run
# the target's programs (ctest, gtest_discover_tests, the whole runs) under qemu user emulation.
#   apt-get install --no-install-recommends g++-i686-linux-gnu qemu-user-static
#   cmake --preset i686     (or -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER   i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Look for target headers/libraries only in the target's sysroot, for tools only on the host.
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Double expressions evaluated in double (FLT_EVAL_METHOD 0), as the program requires: SSE2
# arithmetic instead of the x87's excess precision.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# The target's dynamic loader and libraries come from the sysroot.
find_program(QEMU_EXECUTABLE qemu-i386-static)
if(QEMU_EXECUTABLE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_EXECUTABLE} -L /usr/i686-linux-gnu)
endif()
