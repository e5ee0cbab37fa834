# What the Linux cross toolchain files share: Debian's compilers for LINUX_CROSS_TRIPLE, its
# sysroot, and qemu's user emulation (LINUX_CROSS_QEMU) to run the target's programs (ctest,
# gtest_discover_tests, the whole runs), unless LINUX_CROSS_NATIVE says that this machine runs
# them itself. Included by cmake/<triple>.cmake after they set these.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER   ${LINUX_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_CROSS_TRIPLE}-g++)

# Look for target headers/libraries only in the target's sysroot, for tools only on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's dynamic loader and libraries come from the sysroot.
if(NOT LINUX_CROSS_NATIVE)
  find_program(QEMU_EXECUTABLE ${LINUX_CROSS_QEMU})
  if(QEMU_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_EXECUTABLE} -L /usr/${LINUX_CROSS_TRIPLE})
  endif()
endif()
