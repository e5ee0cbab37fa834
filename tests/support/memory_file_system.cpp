#include "memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace ordplan {

namespace {

class MemoryFile final : public OsFile {
 public:
  MemoryFile(MemoryFileSystem& system, std::string& content) : system_(system), content_(content) {}

  FileResult Read(void* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    if (system_.ReadError.Failed()) return system_.ReadError;
    got = std::min(size, content_.size() - position_);
    std::memcpy(buffer, content_.data() + position_, got);
    position_ += got;
    return FileSuccess;
  }

  FileResult Write(const void* data, std::size_t size, std::size_t& stored) override {
    const bool injected = system_.WriteCalls.size() == system_.InjectedCall;
    system_.WriteCalls.push_back(size);
    stored = size;
    FileResult result;
    std::size_t lost = 0;
    if (system_.WriteFailsAfter) {
      const std::size_t room = *system_.WriteFailsAfter;
      const bool refusedWhole = size > room && size > system_.WholeFailureAbove;
      stored = refusedWhole ? 0 : std::min(size, room);
      if (stored == 0 || (stored < size && system_.PartialStoreFails)) result = system_.WriteError;
      if (refusedWhole) lost = std::min(system_.RefusalCost, room);
    }
    if (injected) {
      result = system_.InjectedAnswer == MemoryFileSystem::Answer::Failure ? system_.InjectedError
                                                                           : FileSuccess;
      stored = system_.InjectedAnswer == MemoryFileSystem::Answer::ShortCount ? stored / 2 : 0;
      lost = 0;
    }
    if (system_.WriteFailsAfter) *system_.WriteFailsAfter -= stored + lost;
    system_.WriteStored.push_back(stored);
    content_.append(static_cast<const char*>(data), stored);
    return result;
  }

  FileResult Close() override { return FileSuccess; }

  std::uint64_t RoomLeft() override {
    ++system_.RoomQueries;
    if (!system_.ReportsRoom || !system_.WriteFailsAfter) return UnknownRoom;
    return *system_.WriteFailsAfter;
  }

 private:
  MemoryFileSystem& system_;
  std::string& content_;
  std::size_t position_ = 0;
};

}  // namespace

FileResult MemoryFileSystem::CreateForWriting(std::u16string_view name,
                                              std::unique_ptr<OsFile>& file) {
  if (CreateError.Failed()) return CreateError;
  std::string& content = Files[std::u16string(name)];
  content.clear();
  file = std::make_unique<MemoryFile>(*this, content);
  return FileSuccess;
}

FileResult MemoryFileSystem::OpenForReading(std::u16string_view name,
                                            std::unique_ptr<OsFile>& file) {
  if (OpenError.Failed()) return OpenError;
  const auto found = Files.find(std::u16string(name));
  if (found == Files.end()) return ErrorFileNotFound;
  file = std::make_unique<MemoryFile>(*this, found->second);
  return FileSuccess;
}

FileResult MemoryFileSystem::CreateNew(std::u16string_view name, std::unique_ptr<OsFile>& file) {
  if (CreateError.Failed()) return CreateError;
  const auto [at, created] = Files.try_emplace(std::u16string(name));
  if (!created) return FileResult::Exists(17);
  file = std::make_unique<MemoryFile>(*this, at->second);
  return FileSuccess;
}

FileResult MemoryFileSystem::Replace(std::u16string_view from, std::u16string_view to) {
  if (ReplaceError.Failed()) return ReplaceError;
  const auto found = Files.find(std::u16string(from));
  if (found == Files.end()) return ErrorFileNotFound;
  std::string content = std::move(found->second);
  Files.erase(found);
  Files[std::u16string(to)] = std::move(content);
  return FileSuccess;
}

FileResult MemoryFileSystem::Remove(std::u16string_view name) {
  return Files.erase(std::u16string(name)) == 1 ? FileSuccess : ErrorFileNotFound;
}

bool MemoryFileSystem::SameFile(std::u16string_view a, std::u16string_view b) {
  return a == b && Files.contains(std::u16string(a));
}

}  // namespace ordplan
