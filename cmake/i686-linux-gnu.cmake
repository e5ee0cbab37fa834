# CMake toolchain file: cross-compile for 32-bit x86 Linux with Debian's i686-linux-gnu
# compilers, and run the target's programs under qemu-i386-static (cmake/linux-cross.cmake).
#   apt-get install --no-install-recommends g++-i686-linux-gnu qemu-user-static
#   cmake --preset i686     (or -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LINUX_CROSS_TRIPLE i686-linux-gnu)
set(LINUX_CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# Double expressions evaluated in double (FLT_EVAL_METHOD 0), as the program requires: SSE2
# arithmetic instead of the x87's excess precision.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
