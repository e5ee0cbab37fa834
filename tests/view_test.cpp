#include "view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_file_system.h"
#include "plain_report.h"

namespace ordplan {
namespace {

std::string Printed;
bool PrintSucceeds = true;
bool Print(std::string_view text) {
  Printed += text;
  return PrintSucceeds;
}

// A run of the view over `files`: "" when it succeeds, else the exit code and message.
std::string RunViewOn(MemoryFileSystem& files, const std::vector<std::u16string>& arguments) {
  Printed.clear();
  try {
    RunView(arguments, files, Print, "1.2.3");
    return "";
  } catch (const ViewFailure& failure) {
    return std::to_string(failure.ExitCode()) + ": " + failure.what();
  }
}

// The report of the bundled example (made on first use: the reference's texts are constants
// of another file, made before a test runs, not before this file's constants).
const std::string& ExampleReport() {
  static const std::string report = PlainRunOfInput("3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n").Text;
  return report;
}

TEST(ViewArguments, WhatTheyMean) {
  struct Case {
    std::vector<std::u16string> arguments;
    bool json;
    const char16_t* report;
    const char16_t* page;
  };
  const Case cases[] = {
      {{}, false, u"ordplan.prn", u"ordplan.html"},
      {{u"old.prn"}, false, u"old.prn", u"ordplan.html"},
      {{u"old.prn", u"old.html"}, false, u"old.prn", u"old.html"},
      {{u"--json"}, true, u"ordplan.prn", u"ordplan.html"},
      {{u"old.prn", u"--json"}, true, u"old.prn", u"ordplan.html"},
      {{u"--", u"--json"}, false, u"--json", u"ordplan.html"},
      {{u"-"}, false, u"-", u"ordplan.html"},
  };
  for (const Case& c : cases) {
    const ViewOptions options = ParseViewArguments(c.arguments);
    EXPECT_EQ(options.Json, c.json);
    EXPECT_EQ(options.Report, c.report);
    EXPECT_EQ(options.Page, c.page);
  }
  EXPECT_TRUE(ParseViewArguments(std::vector<std::u16string>{u"--help"}).Help);
  EXPECT_TRUE(ParseViewArguments(std::vector<std::u16string>{u"--version"}).Version);
}

TEST(ViewArguments, WhatIsRefused) {
  struct Case {
    std::vector<std::u16string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{u"-x"}, "unknown option -x (ordplan-view --help shows the usage)"},
      {{u"--html"}, "unknown option --html (ordplan-view --help shows the usage)"},
      {{u"a", u"b", u"c"},
       "too many file names: at most REPORT and PAGE (ordplan-view --help shows the usage)"},
      {{u"--json", u"a", u"b"},
       "--json writes no page: give no PAGE with it (ordplan-view --help shows the usage)"},
      {{u""}, "an empty file name (ordplan-view --help shows the usage)"},
  };
  for (const Case& c : cases) {
    try {
      ParseViewArguments(c.arguments);
      ADD_FAILURE() << c.message;
    } catch (const ViewFailure& failure) {
      EXPECT_EQ(failure.ExitCode(), 2);
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

// The page is written whole in place of an earlier one; the report and the job list stay.
TEST(View, WritesThePage) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = ExampleReport();
  files.Files[u"ordplan.txt"] = "3\r\nA 3 4\r\nB 2 3\r\nC 4 12\r\n";
  files.Files[u"ordplan.html"] = "an earlier page";
  EXPECT_EQ(RunViewOn(files, {}), "");
  EXPECT_EQ(Printed, "");
  EXPECT_TRUE(files.Files[u"ordplan.html"].starts_with("<!DOCTYPE html>"));
  EXPECT_EQ(files.Files[u"ordplan.prn"], ExampleReport());
  EXPECT_EQ(files.Files.size(), 3u);  // no new file left beside the page
  EXPECT_EQ(RunViewOn(files, {u"ordplan.prn", u"other.html"}), "");
  EXPECT_EQ(files.Files[u"other.html"], files.Files[u"ordplan.html"]);
}

TEST(View, PrintsJsonHelpAndVersion) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = ExampleReport();
  EXPECT_EQ(RunViewOn(files, {u"--json"}), "");
  EXPECT_TRUE(Printed.starts_with("{\"report\":\"ordplan.prn\""));
  EXPECT_FALSE(files.Files.contains(u"ordplan.html"));
  EXPECT_EQ(RunViewOn(files, {u"--version"}), "");
  EXPECT_EQ(Printed, "ordplan-view 1.2.3\n");
  EXPECT_EQ(RunViewOn(files, {u"--help", u"whatever.prn"}), "");
  EXPECT_TRUE(Printed.starts_with("Usage: ordplan-view [--json] [REPORT [PAGE]]\n"));
  EXPECT_EQ(files.Files.size(), 1u);
  PrintSucceeds = false;
  EXPECT_EQ(RunViewOn(files, {u"--json"}), "1: standard output: cannot write the JSON");
  PrintSucceeds = true;
}

// Each failure: its exit code and one line naming the file and what is wrong; no page, and an
// earlier page left as it was.
TEST(View, Failures) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    std::string report;
    void (*prepare)(MemoryFileSystem&);
    std::string message;
  };
  const Case cases[] = {
      {"no report",
       {},
       "",
       [](MemoryFileSystem& files) { files.Files.erase(u"ordplan.prn"); },
       "1: ordplan.prn: no such file; run ordplan first to write the report"},
      {"a report that cannot be read",
       {},
       ExampleReport(),
       [](MemoryFileSystem& files) { files.OpenError = ErrorAccessDenied; },
       "1: ordplan.prn: cannot read it: access denied"},
      {"a report ordplan writes now",
       {},
       ExampleReport(),
       [](MemoryFileSystem& files) { files.OpenError = FileResult::Locked(11); },
       "1: ordplan.prn: a running ordplan is writing it; wait until the run ends"},
      {"a failed read",
       {},
       ExampleReport(),
       [](MemoryFileSystem& files) { files.ReadError = FileResult::System(5); },
       "1: ordplan.prn: cannot read it: " + SystemErrorText(5) + " (system error 5)"},
      {"not a report",
       {u"notes.txt"},
       "",
       [](MemoryFileSystem& files) { files.Files[u"notes.txt"] = "hello\r\n"; },
       "1: notes.txt: not a report of ordplan: line 1: it does not begin with \"Zadany vektor[\" "
       "as the block of the given order does"},
      {"the page cannot be made",
       {},
       ExampleReport(),
       [](MemoryFileSystem& files) { files.CreateError = ErrorAccessDenied; },
       "1: ordplan.html: cannot write the page: its new file ordplan.html.1.tmp cannot be made: "
       "access denied"},
      {"the page cannot take its place",
       {},
       ExampleReport(),
       [](MemoryFileSystem& files) { files.ReplaceError = FileResult::System(18); },
       "1: ordplan.html: cannot write the page: its new file ordplan.html.1.tmp cannot take its "
       "place: " +
           SystemErrorText(18) + " (system error 18)"},
      {"the disk is full",
       {},
       ExampleReport(),
       [](MemoryFileSystem& files) {
         files.WriteFailsAfter = 1000;
         files.WriteError = FileResult::NoRoom(28);
       },
       "1: ordplan.html: cannot write the page: writing ordplan.html.1.tmp failed: no room left "
       "on the disk (system error 28)"},
      {"the page named as the report",
       {u"ordplan.prn", u"ordplan.prn"},
       ExampleReport(),
       nullptr,
       "2: the page ordplan.prn would take the name of ordplan's own files (ordplan-view --help "
       "shows the usage)"},
      {"the page named as the job list",
       {u"x.prn", u"dir/ordplan.txt"},
       ExampleReport(),
       nullptr,
       "2: the page dir/ordplan.txt would take the name of ordplan's own files (ordplan-view "
       "--help shows the usage)"},
      {"the page is the report",
       {u"old.prn", u"old.prn"},
       ExampleReport(),
       [](MemoryFileSystem& files) { files.Files[u"old.prn"] = ExampleReport(); },
       "2: the page old.prn is the report itself (ordplan-view --help shows the usage)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.Files[u"ordplan.prn"] = c.report;
    files.Files[u"ordplan.html"] = "an earlier page";
    if (c.prepare != nullptr) c.prepare(files);
    const auto before = files.Files;
    EXPECT_EQ(RunViewOn(files, c.arguments), c.message);
    files.OpenError = files.CreateError = files.ReadError = FileResult();
    EXPECT_EQ(files.Files, before);  // nothing written, nothing left behind
  }
}

// A name taken by an earlier leftover new file: the next name is taken.
TEST(View, NewFileBesideAnother) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"] = ExampleReport();
  files.Files[u"ordplan.html.1.tmp"] = "someone else's";
  EXPECT_EQ(RunViewOn(files, {}), "");
  EXPECT_EQ(files.Files[u"ordplan.html.1.tmp"], "someone else's");
  EXPECT_TRUE(files.Files.contains(u"ordplan.html"));
  EXPECT_FALSE(files.Files.contains(u"ordplan.html.2.tmp"));
}

}  // namespace
}  // namespace ordplan
