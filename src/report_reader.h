// Reading a report back: the jobs from the block of the given order, and how much of the rest
// is what ordplan writes for those jobs.
//
// The block of the given order holds the jobs in their input order: each row's label,
// processing time and due date, from which everything else of the report follows. The reader
// takes them from there (each row must read as its job's fields, as ordplan writes them), then
// runs ordplan itself on those jobs, its report compared byte by byte with the file as it is
// written: a report that ordplan wrote whole and nobody changed is found equal from its first
// byte to its last, at the speed of a byte comparison. Where the file differs, the layout tells
// which block holds the difference (the lengths of the blocks follow from the jobs, OrderWalk);
// that block is read line by line to find where it ends in the file, and the comparison goes
// on from the next block. Where a block does not even have a block's lines, or the file ends,
// reading stops: the blocks before it are the whole blocks the file holds.
//
// Blocks are numbered as in the report: the orders 1 to N! of the search (order_numbering.h),
// and lines from 1 at the file's start.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "job_list.h"
#include "platform.h"

namespace ordplan {

// A file that is no report of ordplan, or whose block of the given order is damaged: what()
// names the line where it stopped making sense and what was wrong there.
class NotAReport : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure to read the file: the file operation's result, or what() where the system gave no
// number.
class ReportReadError : public std::runtime_error {
 public:
  ReportReadError(FileResult result, const std::string& what);
  const FileResult& Result() const { return result_; }

 private:
  FileResult result_;
};

// A place in the report and what is found there.
struct ReportLine {
  std::int64_t Line = 0;
  std::string What;
};

// A summary line as the report holds it.
struct SummaryLine {
  std::string Value;             // the best value's text, as printed
  std::int64_t Permutation = 0;  // the permutation it names
};

struct ReportContents {
  // The block of the given order: the job count as printed, and the jobs (labels in UTF-16,
  // processing times, due dates, critical ratios). A count below 1 means no jobs.
  std::int32_t Count = 0;
  std::vector<Job> Jobs;

  std::int64_t Orders = 0;  // N!: the permutation blocks of a complete report (0 without jobs)
  std::int64_t Blocks = 0;  // the whole permutation blocks the file holds, from block 1 on
  std::uint64_t Bytes = 0;  // read from the file

  // Every block read whole, and both summary lines, with nothing after them.
  bool Complete = false;
  // Every whole block read is the block ordplan writes for its order.
  bool Consistent = true;
  // The first whole block that is not, where it first differs.
  std::optional<std::int64_t> FirstDisagreeingBlock;
  std::optional<ReportLine> FirstDisagreement;
  std::int64_t DisagreeingBlocks = 0;
  // Where the file stops being a report before its end (a block without a block's lines), or
  // text after the summary lines.
  std::optional<ReportLine> Damage;
  // Where a report cut short ends.
  std::optional<ReportLine> CutAt;

  // The two summary lines, where the file holds them as ordplan lays them out, and whether
  // they are the lines ordplan writes for these jobs.
  std::optional<SummaryLine> BestMeanLine;
  std::optional<SummaryLine> BestRmsLine;
  bool SummaryAgrees = false;
};

// Reads the report in `file` from its start to its end, in one pass. Throws NotAReport when
// the file is no report, ReportReadError when a read fails.
ReportContents ReadReport(OsFile& file);

}  // namespace ordplan
