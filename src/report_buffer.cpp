#include "report_buffer.h"

#include <algorithm>

namespace ordplan {

void ReportBuffer::Open(std::unique_ptr<OsFile> file) {
  file_ = std::move(file);
  if (!batch_) batch_ = std::make_unique<char[]>(BatchSize);
  fill_ = 0;
  writeFailed_ = false;
}

void ReportBuffer::Release() {
  file_.reset();
  fill_ = 0;
  writeFailed_ = false;
}

FileResult ReportBuffer::Store(const char* bytes, std::size_t size) {
  // `piece` is the longest write to try next: all at first, after a failure half of what
  // failed, in whole blocks. A piece ends on a block boundary (the batch starts on one), so
  // the system sees whole blocks, as it would from the small buffer.
  std::size_t done = 0;
  std::size_t piece = size;
  for (;;) {
    const std::size_t blockStart = done - done % TextBufferSize;
    std::size_t end = std::min(size, done + piece);
    if (end != size) end -= end % TextBufferSize;
    if (end <= done) end = std::min(size, blockStart + TextBufferSize);
    std::size_t stored = 0;
    const FileResult result = file_->Write(bytes + done, end - done, stored);
    done += stored;
    if (!result.Failed()) {
      if (done == size) return result;
      continue;
    }
    // The failed write reached no further than the block it stopped in: that block, or what
    // the system did not take of it, is where the small buffer would have failed too.
    if (end <= done - done % TextBufferSize + TextBufferSize) return result;
    piece = std::max(TextBufferSize, (end - done) / 2 / TextBufferSize * TextBufferSize);
  }
}

void ReportBuffer::HandOver(std::size_t size) {
  const FileResult error = file_ ? Store(batch_.get(), size) : ErrorAccessDenied;
  if (error.Failed()) {
    pending_.Record(error);
    writeFailed_ = true;
  }
  // The handed-over bytes leave the batch whether or not they were stored.
  std::memmove(batch_.get(), batch_.get() + size, fill_ - size);
  fill_ -= size;
}

void ReportBuffer::AppendAcrossBatches(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t part = std::min(bytes.size(), BatchSize - fill_);
    std::memcpy(batch_.get() + fill_, bytes.data(), part);
    fill_ += part;
    bytes.remove_prefix(part);
    if (fill_ == BatchSize) HandOver(BatchSize);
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
