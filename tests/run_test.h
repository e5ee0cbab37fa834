// What the whole runs of the built executable share (run_test.cpp, and run_linux_test.cpp for
// the runs that need Linux): the program's command, a run in a fresh directory, the failure
// message, and the seven-job run.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "whole_run.h"

namespace run_test {

namespace fs = std::filesystem;

// The wrapper (Wine, an emulator), if any, then the executable; set by main from its arguments.
extern std::vector<std::string> Command;

// The standard-error message of a failure of `kind` with `message`, the location masked.
std::string FailureMessage(const std::string& kind, const std::string& message);

// A fresh directory in which to run the program once.
class RunDirectory : public whole_run::RunDirectory {
 public:
  RunDirectory() : whole_run::RunDirectory("ordplan-run-") {}

  // Runs the program here; `fileSizeLimit` limits the size of the files it writes.
  whole_run::Outcome Run(std::optional<rlim_t> fileSizeLimit = std::nullopt) const;
  // Runs the program here with `arguments`.
  whole_run::Outcome Run(const std::vector<std::string>& arguments) const;
};

// A seven-job input, whose report is about 3 MB, and that report.
extern const std::string SevenJobs;
std::string SevenJobReport();

// The outcome of a started `child`, its standard error having gone to `errorFile`.
whole_run::Outcome Finish(pid_t child, const fs::path& errorFile);

}  // namespace run_test
