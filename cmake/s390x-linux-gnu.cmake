# CMake toolchain file: cross-compile for big-endian IBM Z Linux with Debian's s390x-linux-gnu
# compilers, and run the target's programs under qemu-s390x-static (cmake/linux-cross.cmake).
#   apt-get install --no-install-recommends g++-s390x-linux-gnu qemu-user-static
#   cmake --preset s390x     (or -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(LINUX_CROSS_TRIPLE s390x-linux-gnu)
set(LINUX_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
