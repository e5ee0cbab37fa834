// ordplan's command line. ordplan takes no options and ignores its arguments, but for two
// requests that touch no file: when the only argument is exactly --help or --version, it prints
// its usage or its version on standard output instead of running. Anything else, "--help x",
// "x --help", "--Help" or "-h" among it, runs the job list as ever.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ordplan {

enum class Request { Run, Help, Version };

// What `arguments` (the program's arguments after its name) ask for.
Request RequestOf(std::span<const std::u16string> arguments);

// The text that Help (the usage: what ordplan reads and writes, where the manual is) and
// Version ("ordplan VERSION") print, each ending with a line end.
std::string UsageText();
std::string VersionText(std::string_view version);

}  // namespace ordplan
