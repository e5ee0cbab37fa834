# CMake toolchain file: cross-compile for 32-bit x86 Linux with Debian's i686-linux-gnu
# compilers (cmake/linux-cross.cmake).
#   apt-get install --no-install-recommends g++-i686-linux-gnu
#   cmake --preset i686     (or -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake)
#
# The programs are linked statically and run natively, as 32-bit programs run on an x86-64
# Linux kernel: the tests then see the system's own 32-bit file calls, which qemu's user
# emulation would make as 64-bit calls for them (hiding, for instance, a 2 GiB file limit). A
# static program is itself the process, so the failure message names it, where a program
# started through the cross toolchain's dynamic loader would be named after the loader. Where
# the kernel runs no 32-bit x86 program (the loader that Debian's cross toolchain installs does
# not run), they run under qemu-i386-static instead.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LINUX_CROSS_TRIPLE i686-linux-gnu)
set(LINUX_CROSS_QEMU qemu-i386-static)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
execute_process(COMMAND /usr/${LINUX_CROSS_TRIPLE}/lib/ld-linux.so.2 --version
  RESULT_VARIABLE runs_32_bit_programs OUTPUT_QUIET ERROR_QUIET)
if(runs_32_bit_programs EQUAL 0)
  set(LINUX_CROSS_NATIVE ON)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# Double expressions evaluated in double (FLT_EVAL_METHOD 0), as the program requires: SSE2
# arithmetic instead of the x87's excess precision.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
