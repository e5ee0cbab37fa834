# CMake toolchain file: cross-compile for 64-bit ARM Linux with Debian's aarch64-linux-gnu
# compilers, and run the target's programs under qemu-aarch64-static (cmake/linux-cross.cmake).
#   apt-get install --no-install-recommends g++-aarch64-linux-gnu qemu-user-static
#   cmake --preset aarch64     (or -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LINUX_CROSS_TRIPLE aarch64-linux-gnu)
set(LINUX_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
