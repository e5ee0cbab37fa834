// The POSIX backend as it serves Linux: the executable's name through /proc/self/exe, and the
// location figures counted from the GNU linker's __executable_start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform.h"
#include "platform_posix.h"

extern "C" char __executable_start;  // the first byte of the loaded executable (GNU ld, lld)

namespace ordplan {
namespace {

TEST(LinuxProcess, ExecutableNameFromProc) {
  char name[ExecutableNameRoom];
  EXPECT_EQ(std::string(name, ExecutableNameAtStart("/proc/self/exe", "argv0", name)),
            "ordplan_tests");
  // Where /proc is missing, the name the program was started by.
  EXPECT_EQ(std::string(name, ExecutableNameAtStart("/no/proc/self/exe", "/bin/argv0", name)),
            "argv0");
  SetUpProcess("/bin/argv0");
  EXPECT_EQ(std::string(name, ExecutableFileName(name)), "ordplan_tests");
}

// The image's start is the executable's first byte, as the GNU linker names it, whether dladdr
// tells it (a dynamically linked program) or the loaded segments do (a static one, whose
// dladdr knows nothing); and both ways agree on the code of a library (the C library's write,
// in a shared library unless the program is static).
TEST(LinuxProcess, ImageStartIsTheExecutablesFirstByte) {
  const auto executableStart = reinterpret_cast<std::uintptr_t>(&__executable_start);
  EXPECT_EQ(ImageBase(), executableStart);
  const void* own = reinterpret_cast<const void*>(&ImageBase);
  EXPECT_EQ(ImageStart(own, true), executableStart);
  EXPECT_EQ(ImageStart(own, false), executableStart);
  const void* library = reinterpret_cast<const void*>(&::write);
  EXPECT_NE(ImageStart(library, false), 0u);
  EXPECT_EQ(ImageStart(library, true), ImageStart(library, false));
}

}  // namespace
}  // namespace ordplan
