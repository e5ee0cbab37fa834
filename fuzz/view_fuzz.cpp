// The libFuzzer target of the report view: reads each input as a report and writes its page
// and JSON, stopping at the first input that breaks a property of view_properties.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "view_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = ordplan::CheckViewInput(std::span(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "property broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
