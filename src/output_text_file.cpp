#include "output_text_file.h"

#include <memory>

namespace ordplan {

OutputTextFile::OutputTextFile(FileSystem& files, const CodePage& codePage,
                               PendingIoResult& pending)
    : files_(files), pending_(pending), encoder_(codePage), buffer_(pending) {}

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

void OutputTextFile::WriteCharField(char16_t character, std::int32_t width) {
  char field[MaxFieldText];
  buffer_.Append(std::string_view(field, FormatChar(encoder_.Encode(character), width, field)));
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
