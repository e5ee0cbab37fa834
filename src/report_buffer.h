// The report's batched file: text appended in memory and handed to the operating system in
// large writes, while the file on disk grows as a 128-byte buffer would leave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "failure.h"
#include "platform.h"

namespace ordplan {

// An open file and the text appended to it.
//
// On disk the file behaves as if it had a buffer of TextBufferSize bytes that is handed to the
// operating system whenever it is full: while text is appended the file grows only in whole
// blocks of TextBufferSize bytes, and Close writes the rest. The text is handed over in batches
// of BatchSize bytes, a multiple of TextBufferSize, so that a large report costs few system
// calls; after a failure, Abandon hands over the whole blocks still in the batch, which leaves
// the file as the small buffer would have.
//
// How text is handed over, one write call at a time (Store). Every call stores bytes or ends
// the handing over, except an interrupted one (each the mark of a signal that came) and the
// one that turns the run to blocks, so the handing over always ends:
// - a short count is no failure: the system took part (a pipe, a signal, the room that was
//   left); the rest follows from where it stopped;
// - an interrupted call (EINTR) stored nothing because a signal came: it is made again;
// - a call that stores nothing and names no error would do so again: the run ends with
//   NothingStoredError (EIO);
// - a lack of room (a full disk, a quota, a file-size limit) may be a refusal of the large
//   write only (a nearly full ext4 refuses it whole while it can still hold part): from then
//   on, for the rest of the run, the text goes in whole TextBufferSize blocks on the file's
//   block boundaries (the current block finished first), as the small buffer writes it,
//   until one fails, which ends the run with its number;
// - any other failure ends the run at once with its number: it is not tried again.
// A refused large write may cost room all the same: ext4 without delayed allocation spends a
// block on the extents it leaves, and would then keep a block less than the small buffer. So
// a write longer than a block goes whole only where the file system says it has room for it
// and RoomMargin more (OsFile::RoomLeft); otherwise only the whole blocks that the room less
// the margin surely holds go in one write, the rest in blocks, and the next write is decided
// anew. The file system is asked again only once the writes since have used up what it said
// beyond the margin: one that gives no figures, or a roomy one, is asked once a run. So when
// room runs out the file keeps at least what the small buffer's writes keep on the same disk.
//
// No operation throws: a failure is recorded in the run's PendingIoResult, which the caller
// checks after each statement.
class ReportBuffer {
 public:
  static constexpr std::size_t TextBufferSize = 128;
  static constexpr std::size_t BatchSize = std::size_t{1} << 20;
  static_assert(BatchSize % TextBufferSize == 0);
  // Room beyond a large write that the file system must say it has for the write to go whole:
  // what its bookkeeping for the write may take (extent or indirect blocks), with a wide margin.
  static constexpr std::uint64_t RoomMargin = 64 * 1024;

  explicit ReportBuffer(PendingIoResult& pending) : pending_(pending) {}
  ReportBuffer(const ReportBuffer&) = delete;
  ReportBuffer& operator=(const ReportBuffer&) = delete;

  // Takes the file just created (empty), with an empty batch.
  void Open(std::unique_ptr<OsFile> file);

  // Lets the file go without writing what is batched; the batch is emptied. The file is not
  // closed through Close: its object is destroyed, which closes it and ignores whether that
  // succeeded.
  void Release();

  // Appends bytes, handing over each batch as it fills. Only after a successful Open.
  void Append(std::string_view bytes) {
    if (bytes.size() <= BatchSize - fill_) [[likely]] {
      std::memcpy(batch_.get() + fill_, bytes.data(), bytes.size());
      fill_ += bytes.size();
      if (fill_ == BatchSize) HandOver();
    } else {
      AppendAcrossBatches(bytes);
    }
  }

  // Appending in place, for a writer that builds its text where it will stay in the batch:
  // Room(size) is where the next byte of text goes, provided `size` bytes fit before the batch
  // is full (so that appending them hands nothing to the operating system); otherwise, or
  // before a successful Open, it is nullptr. The writer puts its bytes there, then Commit(n)
  // appends the first n of them (n <= size) as Append would. Bytes written after those n are
  // not part of the text. Any other append in between invalidates the room.
  char* Room(std::size_t size) {
    return batch_ && size < BatchSize - fill_ ? batch_.get() + fill_ : nullptr;
  }
  void Commit(std::size_t size) { fill_ += size; }

  // Hands the batched text to the operating system and closes the file. When that write fails
  // the failure is recorded and the file stays open. Does nothing when no file is open.
  void Close();

  // A failure ends the run: hands over the whole TextBufferSize blocks of text still batched,
  // unless a write has failed, and leaves the file as it is.
  void Abandon();

  bool IsOpen() const { return file_ != nullptr; }

 private:
  void AppendAcrossBatches(std::string_view bytes);
  // Hands the full batch to the operating system and empties it.
  void HandOver();
  // Hands `size` bytes that start on a block boundary of the file to the operating system by
  // the rule above. Returns the failure that ended it, or success when all were stored.
  FileResult Store(const char* bytes, std::size_t size);
  // How many of `size` bytes may go in one write as far as the file system's room goes: all,
  // or the whole blocks that its room less RoomMargin holds (maybe none).
  std::size_t WholePart(std::size_t size);

  PendingIoResult& pending_;
  std::unique_ptr<OsFile> file_;
  std::unique_ptr<char[]> batch_;  // BatchSize bytes from the first Open on
  std::size_t fill_ = 0;
  bool writeFailed_ = false;
  bool inBlocks_ = false;  // a lack of room was met: the rest goes in whole blocks
  // Bytes that may still go in whole writes before the file system is asked again.
  std::uint64_t roomAllowance_ = 0;
};

}  // namespace ordplan
