// ordplan: writes ordplan.prn, the evaluation of every order of the jobs in ordplan.txt.
// Exit code 0 after a complete run; 1 after a failure, with its message on standard error.
// "ordplan --help" and "ordplan --version" print and touch no file (command_line.h).
#include <memory>
#include <new>
#include <string>

#include "command_line.h"
#include "platform.h"
#include "run.h"
#include "version.h"

// The arguments are ignored but for a lone --help or --version; argv[0] tells the executable's
// name where the system cannot.
int main(int argc, char** argv) {
  // Before anything is allocated or opened: a lack of memory from here on still ends with the
  // message, and no file of the run can take the place of a closed standard stream.
  ordplan::InstallOutOfMemoryHandler();
  ordplan::SetUpProcess(argc > 0 ? argv[0] : nullptr);
  std::unique_ptr<ordplan::SystemServices> system;
  std::unique_ptr<ordplan::RunState> run;
  try {
    const ordplan::Request request = ordplan::RequestOf(ordplan::ProgramArguments(argc, argv));
    if (request != ordplan::Request::Run) {
      if (ordplan::WriteStandardOutput(request == ordplan::Request::Help
                                           ? ordplan::UsageText()
                                           : ordplan::VersionText(ordplan::Version))) {
        return 0;
      }
      ordplan::WriteStandardErrorDirectly("ordplan: cannot write to standard output\n");
      return 1;
    }
    system = std::make_unique<ordplan::SystemServices>(ordplan::OpenSystemServices());
    run = std::make_unique<ordplan::RunState>(*system->Files, *system->CodePage);
    ordplan::Run(*run);
    return 0;
  } catch (const ordplan::RunFailure& failure) {
    run->ReportFile.Abandon();  // only a run raises a RunFailure
    try {
      char name[ordplan::ExecutableNameRoom];
      const std::string module(name, ordplan::ExecutableFileName(name));
      ordplan::WriteStandardErrorDirectly(
          ordplan::FailureText(failure, module, ordplan::ImageBase()));
    } catch (const std::bad_alloc&) {
      ordplan::WriteOutOfMemoryMessage();  // no memory left for the failure's own message
    }
  } catch (const std::bad_alloc&) {
    if (run) run->ReportFile.Abandon();
    ordplan::WriteOutOfMemoryMessage();
  }
  return 1;
}
