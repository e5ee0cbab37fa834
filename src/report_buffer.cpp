#include "report_buffer.h"

#include <algorithm>
#include <cassert>

namespace ordplan {

void ReportBuffer::Open(std::unique_ptr<OsFile> file) {
  file_ = std::move(file);
  // Allocated without zeroing its bytes, which are always written before they are read
  // (std::make_unique_for_overwrite says the same, but libc++ has it only from version 16).
  if (!batch_) batch_.reset(new char[BatchSize]);
  fill_ = 0;
  writeFailed_ = false;
  inBlocks_ = false;
  roomAllowance_ = 0;
}

void ReportBuffer::Release() {
  file_.reset();
  fill_ = 0;
  writeFailed_ = false;
  inBlocks_ = false;
  roomAllowance_ = 0;
}

std::size_t ReportBuffer::WholePart(std::size_t size) {
  if (size <= roomAllowance_) [[likely]] {
    roomAllowance_ -= size;
    return size;
  }
  const std::uint64_t room = file_->RoomLeft();
  if (room == OsFile::UnknownRoom) {
    roomAllowance_ = OsFile::UnknownRoom;
    return size;
  }
  if (room >= size + RoomMargin) {
    roomAllowance_ = room - RoomMargin - size;
    return size;
  }
  roomAllowance_ = 0;
  const std::uint64_t sure = room > RoomMargin ? room - RoomMargin : 0;
  return static_cast<std::size_t>(sure - sure % TextBufferSize);  // less than `size`
}

FileResult ReportBuffer::Store(const char* bytes, std::size_t size) {
  // The first `whole` bytes go in one write call (continued after a short count), the rest in
  // whole blocks.
  std::size_t whole = inBlocks_ ? 0 : size <= TextBufferSize ? size : WholePart(size);
  std::size_t done = 0;
  while (done < size) {
    // In blocks: up to the end of the block that `done` is in (the batch starts on a block
    // boundary of the file, and the whole part ends on one unless it is all of the bytes).
    const bool inWholePart = done < whole;
    const std::size_t end =
        inWholePart ? whole : std::min(size, done - done % TextBufferSize + TextBufferSize);
    std::size_t stored = 0;
    const FileResult result = file_->Write(bytes + done, end - done, stored);
    assert(stored <= end - done);
    done += stored;
    // The rule of report_buffer.h, case by case.
    switch (result.GetKind()) {
      case FileResult::Kind::Success:
        if (stored == 0) return NothingStoredError();
        break;
      case FileResult::Kind::Interrupted:
        break;
      case FileResult::Kind::NoRoom:
        if (!inWholePart) return result;
        inBlocks_ = true;
        whole = 0;
        break;
      default:
        return result;
    }
  }
  return FileSuccess;
}

void ReportBuffer::HandOver() {
  assert(file_ != nullptr);  // text is appended only to an open file
  // After a failed write nothing more reaches the file (one append may fill several batches).
  if (!writeFailed_) {
    const FileResult error = Store(batch_.get(), fill_);
    if (error.Failed()) {
      pending_.Record(error);
      writeFailed_ = true;
    }
  }
  // The handed-over bytes leave the batch whether or not they were stored.
  fill_ = 0;
}

void ReportBuffer::AppendAcrossBatches(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t part = std::min(bytes.size(), BatchSize - fill_);
    std::memcpy(batch_.get() + fill_, bytes.data(), part);
    fill_ += part;
    bytes.remove_prefix(part);
    if (fill_ == BatchSize) HandOver();
  }
}

void ReportBuffer::Close() {
  if (!file_) return;
  if (fill_ > 0) {
    const FileResult error = Store(batch_.get(), fill_);
    fill_ = 0;
    if (error.Failed()) {
      pending_.Record(error);
      writeFailed_ = true;
      return;  // the file stays open
    }
  }
  const FileResult error = file_->Close();
  file_.reset();
  if (error.Failed()) pending_.Record(error);
}

void ReportBuffer::Abandon() {
  if (!file_ || writeFailed_) return;
  const std::size_t whole = fill_ - fill_ % TextBufferSize;
  if (whole > 0) Store(batch_.get(), whole);  // the run fails already: its failure is reported
  fill_ = 0;
}

}  // namespace ordplan
