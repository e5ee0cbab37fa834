// An in-memory file system for tests and the fuzzer: files are byte strings by name.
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

  // Failures to inject: the failure of every create or open (none when it has not Failed()),
  // and of every write once this many more bytes have been written to the report (none when
  // empty). A write call longer than WholeFailureAbove that does not fit fails whole, storing
  // nothing, as ext4 refuses a large write on a nearly full disk; a shorter one stores what
  // fits.
  FileResult CreateError;
  FileResult OpenError;
  FileResult ReadError;  // of every read call
  std::optional<std::size_t> WriteFailsAfter;
  FileResult WriteError = FileResult::System(28);
  std::size_t WholeFailureAbove = SIZE_MAX;

  // The sizes of the write calls made, in order.
  std::vector<std::size_t> WriteCalls;

  FileResult CreateForWriting(std::u16string_view name, std::unique_ptr<OsFile>& file) override;
  FileResult OpenForReading(std::u16string_view name, std::unique_ptr<OsFile>& file) override;
};

}  // namespace ordplan
