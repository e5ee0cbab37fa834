#include "output_text_file.h"

#include <algorithm>
#include <memory>
#include <string>

namespace ordplan {

OutputTextFile::OutputTextFile(FileSystem& files, const CodePage& codePage,
                               PendingIoResult& pending)
    : files_(files), codePage_(codePage), pending_(pending), buffer_(pending) {}

void OutputTextFile::Bind(std::u16string name) {
  name_ = std::move(name);
  buffer_.Release();
}

void OutputTextFile::Create() {
  std::unique_ptr<OsFile> file;
  const FileResult error = files_.CreateForWriting(name_, file);
  if (error.Failed()) {
    buffer_.Release();
    pending_.Record(error);
    return;
  }
  buffer_.Open(std::move(file));
}

void OutputTextFile::WriteText(std::u16string_view text) {
  std::string bytes;
  codePage_.Encode(text, bytes);
  buffer_.Append(bytes);
}

void OutputTextFile::WriteChar(char16_t character, std::int32_t width) {
  std::string bytes;
  codePage_.Encode(std::u16string_view(&character, 1), bytes);
  // A code unit converts to a few bytes in any code page; the field takes no more than this.
  bytes.resize(std::min(bytes.size(), MaxFieldText - static_cast<std::size_t>(MaxFieldWidth)));
  char field[MaxFieldText];
  buffer_.Append(std::string_view(field, FormatChar(bytes, width, field)));
}

void OutputTextFile::WriteInteger(std::int64_t value, std::int32_t width) {
  char field[MaxFieldText];
  buffer_.Append(std::string_view(field, FormatInteger(value, width, field)));
}

void OutputTextFile::WriteInteger(const UInt128& value, std::int32_t width) {
  char field[MaxFieldText];
  buffer_.Append(std::string_view(field, FormatInteger(value, width, field)));
}

void OutputTextFile::WriteFixed(double value, std::int32_t width, std::int32_t decimals) {
  char field[MaxFieldText];
  buffer_.Append(std::string_view(field, FormatFixed(value, width, decimals, field)));
}

}  // namespace ordplan
