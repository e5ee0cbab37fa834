// Checks of the report view's outputs that the unit tests and the view's fuzzer share: the
// page's elements close in order, and the JSON is one value of JSON's grammar.
#pragma once

#include <string>
#include <string_view>

namespace ordplan {

// "" when every element the page opens it closes, in order (its text and attributes escape
// every < and >); else what is wrong.
std::string UnbalancedTag(std::string_view page);

// Whether `text` is exactly one JSON value, by recursive descent over JSON's grammar.
bool IsJson(std::string_view text);

}  // namespace ordplan
