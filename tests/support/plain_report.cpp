#include "plain_report.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "code_page.h"
#include "extended.h"
#include "failure.h"
#include "fields.h"
#include "input_text_file.h"
#include "memory_file_system.h"

namespace ordplan {

namespace {

const std::string LineEnd = "\r\n";

// The decimal form of a 128-bit value.
std::string Decimal(UInt128 value) {
  std::string digits;
  do {
    std::uint64_t digit = 0;
    value = Divide(value, 10, digit);
    digits.insert(digits.begin(), static_cast<char>('0' + digit));
  } while (value != UInt128(0));
  return digits;
}

// `form` right-aligned in `width` characters, never cut.
std::string Field(const std::string& form, std::size_t width) {
  return std::string(form.size() < width ? width - form.size() : 0, ' ') + form;
}

std::string Fixed(double value, int width) {
  char field[MaxFieldText];
  return std::string(field, FormatFixedStepByStep(value, width, 3, field));
}

std::string Label(char16_t label) {
  std::string bytes;
  Windows1250().Encode(std::u16string_view(&label, 1), bytes);
  return bytes;
}

struct Failure {
  std::string Kind, Message;
};

class Reference {
 public:
  explicit Reference(PlainRun& run) : run_(run) {}

  // The block of `order` numbered `number`; throws Failure where the run would fail.
  void Block(const std::string& label, std::int32_t number, std::int32_t count,
             const std::vector<Job>& order) {
    std::string& text = run_.Text;
    text += label + "[" + std::to_string(number) + "]:";
    for (const Job& job : order) text += Label(job.Label);
    text += LineEnd;
    text += "Uloha  \tCelk. cas  Termin    CR   Dokoncen\xED  Zpozdeni   Kv.zpoz." + LineEnd;
    if (count == 0) throw Failure{"EInvalidOp", "Invalid floating point operation"};

    std::int64_t completion = 0;
    double sum = 0, sumOfSquares = 0;
    for (const Job& job : order) {
      completion += job.ProcessingTime;
      const std::int64_t tardiness = completion > job.DueDate ? completion - job.DueDate : 0;
      const UInt128 square =
          Multiply(static_cast<std::uint64_t>(tardiness), static_cast<std::uint64_t>(tardiness));
      sum += static_cast<double>(tardiness);
      sumOfSquares += NearestDouble(square);
      text += "  " + Label(job.Label);  // a character field of width 3
      text += Field(std::to_string(job.ProcessingTime), 10);
      text += Field(std::to_string(job.DueDate), 10);
      text += Fixed(job.CriticalRatio, 10);
      text += Field(std::to_string(completion), 10);
      text += Field(std::to_string(tardiness), 10);
      text += Field(Decimal(square), 10);
      text += LineEnd;
    }
    const double mean = RoundedQuotientExactly(sum, count);
    const double rms = RoundedRootOfQuotientExactly(sumOfSquares, count);
    if (mean < bestMean_) bestMean_ = mean, bestMeanNumber_ = number;
    if (rms < bestRms_) bestRms_ = rms, bestRmsNumber_ = number;
    text += "celkove zpozdeni:" + Fixed(mean, 8) + "  kva. odchylka:" + Fixed(rms, 8) + LineEnd;
  }

  void Run(std::int32_t count, std::span<const Job> jobs) {
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    Block("Zadany vektor", count, count, std::vector<Job>(jobs.begin(), jobs.begin() + n));
    // The given order never counts in the summary.
    bestMean_ = bestRms_ = 30000.0;
    bestMeanNumber_ = bestRmsNumber_ = 0;
    if (n > 0) {
      std::vector<std::size_t> positions(n);
      std::iota(positions.begin(), positions.end(), std::size_t{0});
      std::int32_t number = 1;
      do {
        std::vector<Job> order;
        for (std::size_t position : positions) order.push_back(jobs[position]);
        Block("P", number++, count, order);
      } while (std::next_permutation(positions.begin(), positions.end()));
    }
    run_.Text += " Min. zpozdeni:" + Fixed(bestMean_, 8) + " pro " +
                 std::to_string(bestMeanNumber_) + ".permutaci" + LineEnd;
    run_.Text += " Min. kv.zpozdeni:" + Fixed(bestRms_, 8) + " pro " +
                 std::to_string(bestRmsNumber_) + ".permutaci" + LineEnd;
  }

 private:
  PlainRun& run_;
  double bestMean_ = 0, bestRms_ = 0;
  std::int32_t bestMeanNumber_ = 0, bestRmsNumber_ = 0;
};

}  // namespace

PlainRun PlainRunOfJobs(std::int32_t count, std::span<const Job> jobs) {
  PlainRun run;
  try {
    Reference(run).Run(count, jobs);
  } catch (const Failure& failure) {
    run.Kind = failure.Kind;
    run.Message = failure.Message;
  }
  return run;
}

PlainRun PlainRunOfInput(const std::string& input) {
  MemoryFileSystem files;
  files.Files[u"ordplan.txt"] = input;
  PendingIoResult pending;
  InputTextFile file(files, Windows1250(), pending);
  file.Bind(u"ordplan.txt");
  file.OpenForReading();
  std::int32_t count = 0;
  JobList jobs{};
  PlainRun run;
  try {
    CheckIo(pending);
    ReadJobCount(file, count);
    ReadJobs(file, pending, count, jobs);
    if (pending.Error.Failed()) {
      // Left pending by the count line: the first check of the first block raises it.
      run.Text = "Zadany vektor[" + std::to_string(count) + "]:";
      CheckIo(pending);
    }
  } catch (const RunFailure& failure) {
    run.Kind = failure.Kind();
    run.Message = failure.Message();
    return run;
  }
  return PlainRunOfJobs(count, jobs.Jobs);
}

}  // namespace ordplan
