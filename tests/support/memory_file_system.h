// An in-memory file system for the tests and the fuzzer: files are byte strings by name. It is
// linked into them only, never into the program.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace ordplan {

class MemoryFileSystem final : public FileSystem {
 public:
  // The content of each file, by name.
  std::map<std::u16string, std::string> Files;

  // Failures to inject. Each applies from the moment it is set, to every file:
  // - CreateError, OpenError: every create, every open fails with it while it Failed();
  //   a failed create leaves the file as it was.
  // - ReadError: every read call fails with it, reading nothing, while it Failed().
  // - WriteFailsAfter: the number of bytes that writes may still store, counted down by each
  //   write (no limit when empty). A write that does not fit stores what fits and fails with
  //   WriteError; but one longer than WholeFailureAbove stores nothing and fails whole, as ext4
  //   refuses a large write on a nearly full disk.
  FileResult CreateError;
  FileResult OpenError;
  FileResult ReadError;
  std::optional<std::size_t> WriteFailsAfter;
  FileResult WriteError = FileResult::System(28);
  std::size_t WholeFailureAbove = SIZE_MAX;

  // The sizes of the write calls made, in order.
  std::vector<std::size_t> WriteCalls;

  FileResult CreateForWriting(std::u16string_view name, std::unique_ptr<OsFile>& file) override;
  FileResult OpenForReading(std::u16string_view name, std::unique_ptr<OsFile>& file) override;
};

}  // namespace ordplan
