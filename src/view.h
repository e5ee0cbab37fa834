// The report view's command line and its files:
//
//   ordplan-view [--json] [REPORT [PAGE]]
//
// reads REPORT (ordplan.prn by default) and writes PAGE (ordplan.html by default), both in the
// current directory unless a path says otherwise; with --json it writes the figures as JSON on
// standard output and no page. --help and --version print the usage or the version. "--" ends
// the options. The page is written whole or not at all: to a new file beside it, which then
// replaces it. The view never writes the report, nor a file named ordplan.prn or ordplan.txt.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace ordplan {

// A failure of the view: its message (one line, without the program's name) and its exit
// code: 2 for a command line the view does not take, 1 for everything else.
class ViewFailure : public std::runtime_error {
 public:
  ViewFailure(const std::string& message, int exitCode)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

struct ViewOptions {
  bool Json = false;
  bool Help = false;
  bool Version = false;
  std::u16string Report = u"ordplan.prn";
  std::u16string Page = u"ordplan.html";
};

// Throws ViewFailure (exit code 2) for an option it does not know, --json with a PAGE, or more
// than two names.
ViewOptions ParseViewArguments(std::span<const std::u16string> arguments);

// The text of --help, and of --version ("ordplan-view VERSION").
std::string ViewUsage();
std::string ViewVersion(std::string_view version);

// Runs the view with `arguments` (without the program's name) over `files`; what it prints on
// standard output goes to `print`, which returns false when it cannot. Throws ViewFailure.
void RunView(std::span<const std::u16string> arguments, FileSystem& files,
             bool (*print)(std::string_view), std::string_view version);

}  // namespace ordplan
