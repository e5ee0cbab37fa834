# CMake toolchain file: cross-compile for 32-bit ARM Linux (ARMv7 with hardware floating point,
# as Raspberry Pi OS's 32-bit system) with Debian's arm-linux-gnueabihf compilers, and run the
# target's programs under qemu-arm-static (cmake/linux-cross.cmake).
#   apt-get install --no-install-recommends g++-arm-linux-gnueabihf qemu-user-static
#   cmake --preset armhf     (or -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(LINUX_CROSS_TRIPLE arm-linux-gnueabihf)
set(LINUX_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
