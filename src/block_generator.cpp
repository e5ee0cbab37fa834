#include "block_generator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "block_layout.h"
#include "evaluation.h"
#include "fields.h"
#include "order_numbering.h"
#include "run_state.h"

namespace ordplan {

namespace {

// Room for a job's own fields and for the fields that follow from its completion: the longest
// texts of the layout fit (MaxRowStartText and MaxRowEndText). Both are copied as TextRoom
// bytes at once; what lies past their end is overwritten next.
constexpr std::size_t TextRoom = 48;
static_assert(MaxRowStartText <= TextRoom && MaxRowEndText < TextRoom);

// Room for a title of the last line, copied as TitleRoom bytes at once.
constexpr std::size_t TitleRoom = 32;

// A block is put together with copies of fixed size that may reach past its end; the largest
// is TextRoom (a row's texts), beside the titles' TitleRoom bytes, the last line's fields'
// LastLineFieldRoom and the field scratch of FormatInteger (MaxFieldScratch, fields.h). Each
// starts within the block, so the block's room reaches this far past its end.
constexpr std::size_t LargestCopy = TextRoom;

// The fields of a row that follow from the job's completion time, and the job's terms of the
// two sums: one cache line.
struct alignas(64) RowEnd {
  char Text[TextRoom - 1];
  std::uint8_t Length;  // 0 until formatted
  double Tardiness;
  double SquaredTardiness;
};
static_assert(sizeof(RowEnd) == 64);

// A value of the last line and its fixed-point field, kept for the sum it follows from: the
// mean for a sum of tardiness, the root-mean-square for a sum of squares. Both sums are never
// negative, so a negative Sum marks an empty slot.
struct LastLineField {
  double Sum;
  double Value;
  char Text[MaxLastLineValueField];
  std::uint8_t Length;  // copied with Text as LastLineFieldRoom bytes
};
constexpr std::size_t LastLineFieldRoom = MaxLastLineValueField + 1;
static_assert(sizeof(LastLineField) == 32);

// Powers of two.
constexpr std::size_t MeanSlots = 4096;
constexpr std::size_t RmsSlots = 16384;

// The slot of a sum (never negative): the low bits of the significand of sum + 2^52. For a sum
// below 2^52 these are the low bits of the sum rounded to an integer (sums of tardiness are
// integers, and so are sums of squares below 2^53); a larger sum hardly changes, and gives the
// low bits of its own significand. Either way consecutive sums take consecutive slots.
std::size_t SlotOf(double sum, std::size_t slots) {
  return static_cast<std::size_t>(std::bit_cast<std::uint64_t>(sum + 0x1p52)) & (slots - 1);
}

// A text in the code page, kept with room after it for a copy of fixed size.
struct PaddedText {
  char Text[TitleRoom] = {};
  std::size_t Length = 0;
};
static_assert(TitleRoom <= LargestCopy && LastLineFieldRoom <= LargestCopy &&
              MaxFieldScratch <= LargestCopy);

// Keeps the `length` bytes at `text` in `room`, which the longest text fits: the bounds above
// show it, and a debug build checks it. Returns the length kept.
std::uint8_t KeepText(const char* text, std::size_t length, std::span<char> room) {
  assert(length <= room.size());
  length = std::min(length, room.size());
  std::memcpy(room.data(), text, length);
  return static_cast<std::uint8_t>(length);
}

class BlockGenerator {
 public:
  BlockGenerator(RunState& run, const JobList& source, std::int32_t count)
      : run_(run),
        buffer_(run.ReportFile.Buffer()),
        source_(source),
        n_(count),
        texts_(run.ReportFile.GetCodePage()) {}

  // Formats what every block shares; false when a label is not a single byte.
  bool Prepare();

  // Writes every block, numbered from `counter` on, as GeneratePermutationBlocks promises.
  void WriteBlocks(JobList& permutation, std::int32_t& counter);

 private:
  // Writes the block of the current order through ReportSequence.
  void PlainBlock(JobList& permutation, std::int32_t& counter);
  // Writes line 1 up to the labels and the column header line after them, for `number`.
  void WriteFirstLines(char* out, std::int32_t number);
  // Fills `end` with the fields of job `job` placed after the jobs of the set `before`.
  [[gnu::noinline]] void FillRowEnd(int job, unsigned before, RowEnd& end);
  // Fills `field` for `sum`: the value `compute(sum, n)` and its field.
  [[gnu::noinline]] void FormatField(double sum, double (*compute)(double, std::int32_t),
                                     LastLineField& field);

  RunState& run_;
  ReportBuffer& buffer_;
  const JobList& source_;
  const int n_;

  // Per job (0 to n - 1, input position minus 1): the label's byte and the job's own fields.
  std::array<char, MaxJobs> label_{};
  std::array<std::array<char, TextRoom>, MaxJobs> jobText_{};
  std::array<std::uint8_t, MaxJobs> jobLength_{};

  // The layout's texts in the code page, and the titles of the last line kept for fixed-size
  // copies.
  EncodedBlockTexts texts_;
  PaddedText meanTitle_;
  PaddedText rmsTitle_;
  std::size_t maxBlock_ = 0;  // room to ask for: the longest block and the copies past its end

  // The current order, and for each position p: the set of jobs before it, the two sums over
  // them, and where its row starts in the block (position n: where the rows end).
  std::array<int, MaxJobs> order_{};
  std::array<unsigned, MaxJobs + 1> before_{};
  std::array<double, MaxJobs + 1> sumTardiness_{};
  std::array<double, MaxJobs + 1> sumSquares_{};
  std::array<std::size_t, MaxJobs + 1> rowStart_{};
  std::size_t numberEnd_ = 0;   // where the digits of the number end in line 1
  std::size_t labelStart_ = 0;  // where the labels start in line 1

  std::unique_ptr<RowEnd[]> rowEnds_;  // at (job << n) | set before it
  std::unique_ptr<LastLineField[]> means_;
  std::unique_ptr<LastLineField[]> rmsFields_;
};

bool BlockGenerator::Prepare() {
  const CodePage& codePage = run_.ReportFile.GetCodePage();
  for (int j = 0; j < n_; ++j) {
    const Job& job = source_[j + 1];
    std::string label;
    codePage.Encode(std::u16string_view(&job.Label, 1), label);
    if (label.size() != 1) return false;
    label_[static_cast<std::size_t>(j)] = label[0];
    char field[2 * MaxFieldText];
    jobLength_[static_cast<std::size_t>(j)] =
        KeepText(field, FormatRowStart(label, job, field), jobText_[static_cast<std::size_t>(j)]);
  }
  for (auto [title, bytes] :
       {std::pair{&meanTitle_, &texts_.MeanTitle}, std::pair{&rmsTitle_, &texts_.RmsTitle}}) {
    if (bytes->size() > sizeof title->Text) return false;
    std::memcpy(title->Text, bytes->data(), bytes->size());
    title->Length = bytes->size();
  }
  const std::size_t longestJob = *std::max_element(jobLength_.begin(), jobLength_.end());
  maxBlock_ = texts_.MaxPermutationBlock(n_, longestJob) + LargestCopy;
  const std::size_t count = static_cast<std::size_t>(n_);
  rowEnds_ = std::make_unique<RowEnd[]>(count << count);
  means_ = std::make_unique<LastLineField[]>(MeanSlots);
  for (std::size_t i = 0; i < MeanSlots; ++i) means_[i].Sum = -1;
  rmsFields_ = std::make_unique<LastLineField[]>(RmsSlots);
  for (std::size_t i = 0; i < RmsSlots; ++i) rmsFields_[i].Sum = -1;
  return true;
}

void BlockGenerator::PlainBlock(JobList& permutation, std::int32_t& counter) {
  for (int p = 0; p < n_; ++p)
    permutation[p + 1] = source_[order_[static_cast<std::size_t>(p)] + 1];
  ReportSequence(run_, PermutationLabel, permutation, counter, n_);
}

void BlockGenerator::WriteFirstLines(char* out, std::int32_t number) {
  char* at = out;
  for (const std::string* text : {&texts_.PermutationLabel, &texts_.NumberOpen}) {
    std::memcpy(at, text->data(), text->size());
    at += text->size();
  }
  at += FormatInteger(number, BlockNumberField.Width, at);
  numberEnd_ = static_cast<std::size_t>(at - out);
  std::memcpy(at, texts_.NumberClose.data(), texts_.NumberClose.size());
  at += texts_.NumberClose.size();
  labelStart_ = static_cast<std::size_t>(at - out);
  at += n_;  // the labels
  std::memcpy(at, LineEnd.data(), LineEnd.size());
  at += LineEnd.size();
  std::memcpy(at, texts_.ColumnHeaderLine.data(), texts_.ColumnHeaderLine.size());
  at += texts_.ColumnHeaderLine.size();
  rowStart_[0] = static_cast<std::size_t>(at - out);
}

void BlockGenerator::FillRowEnd(int job, unsigned before, RowEnd& end) {
  // The jobs before it finish, in whatever order, at the sum of their processing times.
  std::int64_t completion = 0;
  for (int b = 0; b < n_; ++b) {
    if ((before >> b & 1) != 0) completion += source_[b + 1].ProcessingTime;
  }
  Job placed = source_[job + 1];
  PlaceJob(placed, completion);
  char text[3 * MaxFieldText];
  end.Length = KeepText(text, FormatRowEnd(placed, text), end.Text);  // see TextRoom
  end.Tardiness = TardinessTerm(placed);
  end.SquaredTardiness = SquaredTardinessTerm(placed);
}

void BlockGenerator::FormatField(double sum, double (*compute)(double, std::int32_t),
                                 LastLineField& field) {
  field.Sum = sum;
  field.Value = compute(sum, n_);
  char text[MaxFieldText];
  field.Length = KeepText(text, FormatLastLineValue(field.Value, text), field.Text);
}

void BlockGenerator::WriteBlocks(JobList& permutation, std::int32_t& counter) {
  for (int j = 0; j < n_; ++j) order_[static_cast<std::size_t>(j)] = j;
  const std::size_t n = static_cast<std::size_t>(n_);
  const unsigned shift = static_cast<unsigned>(n_);
  PendingIoResult& pending = run_.PendingIo;

  // The first block goes through ReportSequence: a failure pending from earlier work is raised
  // there, as the search raises it.
  PlainBlock(permutation, counter);
  BestValues best = run_;           // kept here while blocks are generated
  std::int32_t number = counter;    // the counter, kept in a register while blocks are generated
  std::int64_t nextPowerOfTen = 1;  // the number's digits change here
  const char* previous = nullptr;   // the previous block, when it lies just before the next one

  for (;;) {
    const int changed = NextOrder(std::span(order_.data(), n));
    if (changed < 0) break;
    char* const out = buffer_.Room(maxBlock_);
    if (out == nullptr || pending.Error.Failed()) [[unlikely]] {
      // The batch fills during this block: ReportSequence writes it, with its checks.
      static_cast<BestValues&>(run_) = best;
      counter = number;
      PlainBlock(permutation, counter);
      number = counter;
      best = run_;
      previous = nullptr;
      continue;
    }

    std::size_t from = static_cast<std::size_t>(changed);
    if (previous == nullptr || number >= nextPowerOfTen) [[unlikely]] {
      // After a block written elsewhere, or when the number gains a digit: the whole block.
      from = 0;
      WriteFirstLines(out, number);
      while (nextPowerOfTen <= number) nextPowerOfTen *= 10;
    } else {
      // The previous block up to the first changed row, with the number counted on: the
      // previous number is not all nines, so the carry stops within its digits.
      std::memcpy(out, previous, rowStart_[from]);
      char* digit = out + numberEnd_ - 1;
      while (*digit == '9') *digit-- = '0';
      ++*digit;
    }

    // The labels and rows from the first changed position on.
    unsigned before = before_[from];
    double sumTardiness = sumTardiness_[from];
    double sumSquares = sumSquares_[from];
    char* row = out + rowStart_[from];
    for (std::size_t p = from; p < n; ++p) {
      const int job = order_[p];
      const std::size_t j = static_cast<std::size_t>(job);
      out[labelStart_ + p] = label_[j];
      std::memcpy(row, jobText_[j].data(), TextRoom);
      row += jobLength_[j];
      RowEnd& end = rowEnds_[j << shift | before];
      if (end.Length == 0) [[unlikely]]
        FillRowEnd(job, before, end);
      std::memcpy(row, end.Text, TextRoom);
      row += end.Length;
      sumTardiness += end.Tardiness;
      sumSquares += end.SquaredTardiness;
      before |= 1u << job;
      before_[p + 1] = before;
      sumTardiness_[p + 1] = sumTardiness;
      sumSquares_[p + 1] = sumSquares;
      rowStart_[p + 1] = static_cast<std::size_t>(row - out);
    }

    // The last line, and the best values.
    const std::int32_t sequence = number;
    ++number;
    LastLineField& mean = means_[SlotOf(sumTardiness, MeanSlots)];
    if (mean.Sum != sumTardiness) FormatField(sumTardiness, MeanTardiness, mean);
    LastLineField& rms = rmsFields_[SlotOf(sumSquares, RmsSlots)];
    if (rms.Sum != sumSquares) FormatField(sumSquares, RmsTardiness, rms);
    if (!(mean.Value >= best.BestMeanTardiness)) {
      best.BestMeanTardiness = mean.Value;
      best.BestMeanSequence = sequence;
    }
    if (!(rms.Value >= best.BestRmsTardiness)) {
      best.BestRmsTardiness = rms.Value;
      best.BestRmsSequence = sequence;
    }
    char* at = row;
    std::memcpy(at, meanTitle_.Text, sizeof meanTitle_.Text);
    at += meanTitle_.Length;
    std::memcpy(at, mean.Text, LastLineFieldRoom);
    at += mean.Length;
    std::memcpy(at, rmsTitle_.Text, sizeof rmsTitle_.Text);
    at += rmsTitle_.Length;
    std::memcpy(at, rms.Text, LastLineFieldRoom);
    at += rms.Length;
    std::memcpy(at, LineEnd.data(), LineEnd.size());
    at += LineEnd.size();
    buffer_.Commit(static_cast<std::size_t>(at - out));
    previous = out;
  }

  counter = number;
  static_cast<BestValues&>(run_) = best;
  // The last order, with its computed fields, as the search leaves it.
  std::int64_t completion = 0;
  for (int p = 0; p < n_; ++p) {
    Job& job = permutation[p + 1];
    job = source_[order_[static_cast<std::size_t>(p)] + 1];
    PlaceJob(job, completion);
  }
}

}  // namespace

bool GeneratePermutationBlocks(RunState& run, const JobList& source, JobList& permutation,
                               std::int32_t& counter, const std::int32_t& count) {
  if (count < 1 || count > MaxJobs || counter < 0 ||
      counter > std::numeric_limits<std::int32_t>::max() - Factorial(count)) {
    return false;
  }
  BlockGenerator generator(run, source, count);
  if (!generator.Prepare()) return false;
  generator.WriteBlocks(permutation, counter);
  return true;
}

}  // namespace ordplan
