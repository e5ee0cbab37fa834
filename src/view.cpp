#include "view.h"

#include <memory>
#include <string>

#include "report_json.h"
#include "report_page.h"
#include "report_reader.h"
#include "report_view.h"
#include "view_text.h"

namespace ordplan {

namespace {

[[noreturn]] void Usage(const std::string& what) {
  throw ViewFailure(what + " (ordplan-view --help shows the usage)", 2);
}

// A file's name as the messages show it.
std::string Shown(std::u16string_view name) { return Utf8Of(name); }

// What went wrong with a file operation, for a message.
std::string Why(const FileResult& result) {
  switch (result.GetKind()) {
    case FileResult::Kind::FileNotFound:
      return "no such file";
    case FileResult::Kind::AccessDenied:
      return "access denied";
    case FileResult::Kind::TooManyOpenFiles:
      return "too many open files";
    case FileResult::Kind::NoRoom:
      return "no room left on the disk (system error " + std::to_string(result.SystemNumber()) +
             ")";
    case FileResult::Kind::Locked:
      return "another program holds the file";
    default:
      break;
  }
  const std::string number = "system error " + std::to_string(result.SystemNumber());
  const std::string words = SystemErrorText(result.SystemNumber());
  return words.empty() ? number : words + " (" + number + ")";
}

std::u16string_view BaseName(std::u16string_view name) {
  const std::size_t slash = name.find_last_of(u"/\\");
  return slash == std::u16string_view::npos ? name : name.substr(slash + 1);
}

// Writes all of `text` to `file`, one write call after another.
FileResult WriteAll(OsFile& file, std::string_view text) {
  while (!text.empty()) {
    std::size_t stored = 0;
    const FileResult result = file.Write(text.data(), text.size(), stored);
    text.remove_prefix(stored);
    if (result.GetKind() == FileResult::Kind::Interrupted) continue;
    if (result.Failed()) return result;
    if (stored == 0) return NothingStoredError();
  }
  return FileSuccess;
}

// Writes `text` as the file `page`, whole or not at all: into a new file beside it, which then
// replaces it. Nothing of the new file is left behind when a step fails.
void WritePage(FileSystem& files, const std::u16string& page, std::string_view text) {
  const auto fail = [&](const std::string& what, const FileResult& result) {
    throw ViewFailure(Shown(page) + ": cannot write the page: " + what + ": " + Why(result), 1);
  };
  std::unique_ptr<OsFile> file;
  std::u16string temporary;
  FileResult created = FileResult::Named(FileResult::Kind::Exists);
  for (int attempt = 1; attempt <= 100 && created.GetKind() == FileResult::Kind::Exists;
       ++attempt) {
    const std::string number = std::to_string(attempt);
    temporary = page;
    temporary += u'.';
    temporary.append(number.begin(), number.end());
    temporary += u".tmp";
    created = files.CreateNew(temporary, file);
  }
  if (created.Failed()) fail("its new file " + Shown(temporary) + " cannot be made", created);
  FileResult written = WriteAll(*file, text);
  const FileResult closed = file->Close();
  file.reset();
  if (!written.Failed()) written = closed;
  if (written.Failed()) {
    files.Remove(temporary);
    fail("writing " + Shown(temporary) + " failed", written);
  }
  const FileResult replaced = files.Replace(temporary, page);
  if (replaced.Failed()) {
    files.Remove(temporary);
    fail("its new file " + Shown(temporary) + " cannot take its place", replaced);
  }
}

}  // namespace

ViewOptions ParseViewArguments(std::span<const std::u16string> arguments) {
  ViewOptions options;
  std::vector<std::u16string> names;
  bool optionsEnded = false;
  for (const std::u16string& argument : arguments) {
    if (!optionsEnded && argument == u"--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == u"--json") {
      options.Json = true;
    } else if (!optionsEnded && argument == u"--help") {
      options.Help = true;
    } else if (!optionsEnded && argument == u"--version") {
      options.Version = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == u'-') {
      Usage("unknown option " + Utf8Of(argument));
    } else {
      names.push_back(argument);
    }
  }
  if (names.size() > 2) Usage("too many file names: at most REPORT and PAGE");
  if (options.Json && names.size() > 1) Usage("--json writes no page: give no PAGE with it");
  for (const std::u16string& name : names) {
    if (name.empty()) Usage("an empty file name");
  }
  if (!names.empty()) options.Report = names[0];
  if (names.size() > 1) options.Page = names[1];
  return options;
}

std::string ViewUsage() {
  return "Usage: ordplan-view [--json] [REPORT [PAGE]]\n"
         "Reads REPORT, a report that ordplan wrote (ordplan.prn), and writes PAGE\n"
         "(ordplan.html): one page that shows where the given order stands among all\n"
         "orders, how the orders spread, the optimal orders and how six dispatch rules\n"
         "fare, with Gantt charts. The page needs no network and no script.\n"
         "\n"
         "  --json     write the figures as JSON on standard output instead of the page\n"
         "  --help     show this text\n"
         "  --version  show the version\n"
         "\n"
         "Exit status: 0 when the page or the JSON was written, 1 when the report cannot be\n"
         "read or is no report of ordplan, or the page cannot be written, 2 for a command\n"
         "line it does not take. The manual: man ordplan-view.\n";
}

std::string ViewVersion(std::string_view version) {
  return "ordplan-view " + std::string(version) + "\n";
}

void RunView(std::span<const std::u16string> arguments, FileSystem& files,
             bool (*print)(std::string_view), std::string_view version) {
  const ViewOptions options = ParseViewArguments(arguments);
  if (options.Help || options.Version) {
    if (!print(options.Help ? ViewUsage() : ViewVersion(version))) {
      throw ViewFailure("standard output: cannot write", 1);
    }
    return;
  }
  const std::string report = Shown(options.Report);
  if (!options.Json) {
    const std::u16string_view base = BaseName(options.Page);
    if (base == u"ordplan.prn" || base == u"ordplan.txt") {
      Usage("the page " + Shown(options.Page) + " would take the name of ordplan's own files");
    }
    if (files.SameFile(options.Report, options.Page)) {
      Usage("the page " + Shown(options.Page) + " is the report itself");
    }
  }

  std::unique_ptr<OsFile> file;
  const FileResult opened = files.OpenForReading(options.Report, file);
  if (opened.GetKind() == FileResult::Kind::FileNotFound) {
    throw ViewFailure(report + ": no such file; run ordplan first to write the report", 1);
  }
  if (opened.GetKind() == FileResult::Kind::Locked) {
    throw ViewFailure(report + ": a running ordplan is writing it; wait until the run ends", 1);
  }
  if (opened.Failed()) throw ViewFailure(report + ": cannot read it: " + Why(opened), 1);
  ReportContents contents;
  try {
    contents = ReadReport(*file);
  } catch (const NotAReport& problem) {
    throw ViewFailure(report + ": not a report of ordplan: " + problem.what(), 1);
  } catch (const ReportReadError& error) {
    const std::string why = *error.what() != '\0' ? error.what() : Why(error.Result());
    throw ViewFailure(report + ": cannot read it: " + why, 1);
  }
  file->Close();
  file.reset();

  const ReportView view = MakeReportView(report, std::move(contents));
  if (options.Json) {
    if (!print(ReportJson(view))) throw ViewFailure("standard output: cannot write the JSON", 1);
    return;
  }
  WritePage(files, options.Page, ReportPage(view, version));
}

}  // namespace ordplan
