// The Windows backend's own pieces beside OpenSystemServices(), for its tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace ordplan {

// The Windows code page `codePage` (a number such as GetACP returns): labels are decoded with
// MultiByteToWideChar rejecting invalid and incomplete sequences, text is encoded with
// WideCharToMultiByte and the system's default replacement of missing characters.
std::unique_ptr<CodePage> OpenWindowsCodePage(unsigned int codePage);

// A command line split into the program's arguments (its name left out) as the C runtime
// splits it.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

}  // namespace ordplan
