// The version of ordplan and ordplan-view: the one of project(... VERSION ...) in
// CMakeLists.txt, which the build passes on as ORDPLAN_VERSION.
#pragma once

#include <string_view>

namespace ordplan {

inline constexpr std::string_view Version = ORDPLAN_VERSION;

}  // namespace ordplan
