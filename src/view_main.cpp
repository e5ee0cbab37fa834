// ordplan-view: turns ordplan.prn into ordplan.html, one page to read at a glance, or into
// JSON on standard output (view.h). A failure is one line on standard error, "ordplan-view: "
// and what went wrong, and a non-zero exit code.
#include <new>
#include <string>

#include "platform.h"
#include "version.h"
#include "view.h"

namespace {

bool Print(std::string_view text) { return ordplan::WriteStandardOutput(text); }

int Fail(const std::string& message, int exitCode) {
  ordplan::WriteStandardErrorDirectly("ordplan-view: " + message + "\n");
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: closed standard streams on the null device, so that neither
  // the report nor the page takes their place.
  ordplan::SetUpProcess(argc > 0 ? argv[0] : nullptr);
  try {
    ordplan::SystemServices system = ordplan::OpenSystemServices();
    ordplan::RunView(ordplan::ProgramArguments(argc, argv), *system.Files, Print, ordplan::Version);
    return 0;
  } catch (const ordplan::ViewFailure& failure) {
    return Fail(failure.what(), failure.ExitCode());
  } catch (const std::bad_alloc&) {
    return Fail("out of memory", 1);
  }
}
