#include "view_properties.h"

#include <memory>

#include "memory_file_system.h"
#include "report_json.h"
#include "report_page.h"
#include "report_reader.h"
#include "report_view.h"
#include "view_checks.h"

namespace ordplan {

std::string CheckContents(const ReportContents& contents) {
  if (contents.Blocks < 0 || contents.Blocks > contents.Orders)
    return "more whole blocks than orders";
  if (contents.Complete &&
      (contents.Blocks != contents.Orders || !contents.BestMeanLine || !contents.BestRmsLine)) {
    return "complete without every block and both summary lines";
  }
  if (contents.Consistent != !contents.FirstDisagreeingBlock)
    return "consistent and a block that disagrees";
  if (contents.SummaryAgrees && !contents.Complete)
    return "summary lines that agree in a report cut short";
  for (const auto* line : {&contents.FirstDisagreement, &contents.Damage, &contents.CutAt}) {
    if (*line && (*line)->Line < 1) return "a line numbered below 1";
  }
  return "";
}

std::string CheckOutputs(const std::string& page, const std::string& json) {
  if (page.size() >= MaxPageSize) return "a page of " + std::to_string(page.size()) + " bytes";
  if (const std::string tag = UnbalancedTag(page); !tag.empty()) return "the page: " + tag;
  if (!IsJson(json)) return "the JSON is not JSON";
  return "";
}

std::string CheckViewInput(std::span<const std::uint8_t> data) {
  MemoryFileSystem files;
  files.Files[u"ordplan.prn"].assign(reinterpret_cast<const char*>(data.data()), data.size());
  std::unique_ptr<OsFile> file;
  files.OpenForReading(u"ordplan.prn", file);
  ReportContents contents;
  try {
    contents = ReadReport(*file);
  } catch (const NotAReport& problem) {
    const std::string message = problem.what();
    if (message != "the file is empty" && !message.starts_with("line ")) {
      return "a refusal that names no line: " + message;
    }
    return "";
  }
  if (const std::string problem = CheckContents(contents); !problem.empty()) return problem;
  const ReportView view = MakeReportView("ordplan.prn", std::move(contents));
  return CheckOutputs(ReportPage(view, "0"), ReportJson(view));
}

}  // namespace ordplan
