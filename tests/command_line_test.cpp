#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ordplan {
namespace {

// Only a lone, exact --help or --version is a request; every other command line runs.
TEST(CommandLine, RequestOf) {
  struct Case {
    std::vector<std::u16string> arguments;
    Request request;
  };
  const Case cases[] = {
      {{}, Request::Run},
      {{u"--help"}, Request::Help},
      {{u"--version"}, Request::Version},
      {{u"--help", u"x"}, Request::Run},
      {{u"x", u"--help"}, Request::Run},
      {{u"--version", u"--version"}, Request::Run},
      {{u"--help", u"--version"}, Request::Run},
      {{u"--Help"}, Request::Run},
      {{u"--HELP"}, Request::Run},
      {{u"-h"}, Request::Run},
      {{u"-help"}, Request::Run},
      {{u"--help="}, Request::Run},
      {{u"--help "}, Request::Run},
      {{u" --help"}, Request::Run},
      {{std::u16string(u"--help\0", 7)}, Request::Run},
      {{u"--versio"}, Request::Run},
      {{u"-V"}, Request::Run},
      {{u"\uFF0D\uFF0Dhelp"}, Request::Run},  // fullwidth hyphens, which best-fit makes "--"
      {{u""}, Request::Run},
      {{u"ordplan.txt"}, Request::Run},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::u16string& argument : c.arguments) {
      shown += "[";
      for (const char16_t unit : argument) shown += unit < 0x80 ? static_cast<char>(unit) : '?';
      shown += "]";
    }
    SCOPED_TRACE(shown);
    EXPECT_EQ(RequestOf(c.arguments), c.request);
  }
}

TEST(CommandLine, Texts) {
  EXPECT_EQ(VersionText("1.2.3"), "ordplan 1.2.3\n");
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: ordplan\n", 0), 0u);
  for (const char* part : {"ordplan.txt", "ordplan.prn", "--help", "--version", "man ordplan"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(usage.back(), '\n');
  std::size_t start = 0;
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);  // a terminal's width
  }
}

}  // namespace
}  // namespace ordplan
