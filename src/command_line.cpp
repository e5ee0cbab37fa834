#include "command_line.h"

namespace ordplan {

Request RequestOf(std::span<const std::u16string> arguments) {
  if (arguments.size() != 1) return Request::Run;
  if (arguments[0] == u"--help") return Request::Help;
  if (arguments[0] == u"--version") return Request::Version;
  return Request::Run;
}

std::string UsageText() {
  return "Usage: ordplan\n"
         "Reads up to 10 jobs (label, processing time, due date) from ordplan.txt in the\n"
         "current directory, evaluates the order given and every other order of the jobs,\n"
         "and writes the report ordplan.prn beside it, ending with the smallest mean and\n"
         "root-mean-square tardiness found. It asks nothing and prints nothing after a\n"
         "complete run. ordplan-view turns the report into a page to read at a glance.\n"
         "\n"
         "ordplan takes no options and ignores its arguments, but for these two, each\n"
         "given alone, which print and touch no file:\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "\n"
         "Exit status: 0 after a complete run, 1 after a failure, with its message on\n"
         "standard error. The manual: man ordplan (manual.txt in the Windows zip).\n";
}

std::string VersionText(std::string_view version) {
  return "ordplan " + std::string(version) + "\n";
}

}  // namespace ordplan
