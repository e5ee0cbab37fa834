// The report writer: the text file the program writes its report to, and the field kinds every
// report line is built from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "failure.h"
#include "fields.h"
#include "platform.h"
#include "report_buffer.h"
#include "uint128.h"

namespace ordplan {

// A text file for writing in the run's code page, with CR LF line ends. Each write converts
// what it is given to bytes (the CodePage, fields.h) and appends them to the file's
// ReportBuffer, which decides when they reach the disk (report_buffer.h).
//
// No operation throws: a failure is recorded in the run's PendingIoResult, which the caller
// checks after each statement.
class OutputTextFile {
 public:
  OutputTextFile(FileSystem& files, const CodePage& codePage, PendingIoResult& pending);
  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;

  // Records the name; touches no file. A file still open is let go without being written to.
  void Bind(std::u16string name);

  // Creates the named file, or empties it; records the failure (access denied when the file
  // may not be written) and leaves an existing file as it was when it cannot.
  void Create();

  // A text, converted to the code page, with no padding.
  void WriteText(std::u16string_view text);

  // A character field: width - 1 spaces (none for widths 0 and 1), then the character.
  void WriteChar(char16_t character, std::int32_t width);

  // An integer field: the decimal form right-aligned in `width`, never cut.
  void WriteInteger(std::int64_t value, std::int32_t width);
  void WriteInteger(const UInt128& value, std::int32_t width);

  // A fixed-point field of `width` with `decimals` decimals (fields.h).
  void WriteFixed(double value, std::int32_t width, std::int32_t decimals);

  // CR LF.
  void WriteLineEnd() { buffer_.Append("\r\n"); }

  // Hands the written text to the operating system and closes the file. When that write
  // fails the failure is recorded and the file stays open.
  void Close() { buffer_.Close(); }

  // A failure ends the run: hands over the whole ReportBuffer::TextBufferSize blocks of text
  // not yet handed over, unless a write has failed, and leaves the file as it is.
  void Abandon() { buffer_.Abandon(); }

  bool IsOpen() const { return buffer_.IsOpen(); }

  // For a writer that builds its text in place (the block generator): the file's buffer, and
  // the code page its text is in.
  ReportBuffer& Buffer() { return buffer_; }
  const CodePage& GetCodePage() const { return codePage_; }

 private:
  FileSystem& files_;
  const CodePage& codePage_;
  PendingIoResult& pending_;
  std::u16string name_;
  ReportBuffer buffer_;
};

}  // namespace ordplan
