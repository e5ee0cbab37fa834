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
  //   write (no limit when empty). A write call that does not fit stores what fits and
  //   returns that short count, as a disk that fills up or a file-size limit does; one that
  //   finds no room fails with WriteError. But one longer than WholeFailureAbove that does
  //   not fit stores nothing and fails whole, as ext4 refuses a large write on a nearly full
  //   disk; and with PartialStoreFails a call that stores part fails in the same call.
  //   A write that fails whole that way still takes RefusalCost bytes of the room, as ext4
  //   without delayed allocation spends a block on the extents a refused large write leaves.
  // - InjectedCall: the write call of that number, counted from 0 (its place in WriteCalls),
  //   is answered as InjectedAnswer says instead, storing nothing unless it is a short count.
  // - ReportsRoom: a file's RoomLeft answers the room that WriteFailsAfter leaves (UnknownRoom
  //   when it is empty); otherwise UnknownRoom, as a file system without figures. RoomQueries
  //   counts the calls.
  FileResult CreateError;
  FileResult OpenError;
  FileResult ReadError;
  std::optional<std::size_t> WriteFailsAfter;
  FileResult WriteError = FileResult::NoRoom(28);
  std::size_t WholeFailureAbove = SIZE_MAX;
  std::size_t RefusalCost = 0;
  bool PartialStoreFails = false;
  bool ReportsRoom = false;
  std::size_t RoomQueries = 0;

  enum class Answer : std::uint8_t {
    Failure,        // fails with InjectedError
    NothingStored,  // succeeds having stored nothing
    ShortCount,     // stores the first half (rounded down) of what fits and succeeds
  };
  std::size_t InjectedCall = SIZE_MAX;
  Answer InjectedAnswer = Answer::Failure;
  FileResult InjectedError;

  // The sizes of the write calls made, in order, and the bytes each of them stored.
  std::vector<std::size_t> WriteCalls;
  std::vector<std::size_t> WriteStored;

  FileResult CreateForWriting(std::u16string_view name, std::unique_ptr<OsFile>& file) override;
  FileResult OpenForReading(std::u16string_view name, std::unique_ptr<OsFile>& file) override;
  // A new file fails with Exists while the name is in Files; Replace moves the content to the
  // other name; SameFile is the same name of a file in Files. CreateError fails CreateNew too;
  // ReplaceError fails Replace, leaving both files as they were.
  FileResult CreateNew(std::u16string_view name, std::unique_ptr<OsFile>& file) override;
  FileResult Replace(std::u16string_view from, std::u16string_view to) override;
  FileResult Remove(std::u16string_view name) override;
  bool SameFile(std::u16string_view a, std::u16string_view b) override;
  FileResult ReplaceError;
};

}  // namespace ordplan
