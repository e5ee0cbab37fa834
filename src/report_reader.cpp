#include "report_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include "block_layout.h"
#include "code_page.h"
#include "evaluation.h"
#include "fields.h"
#include "order_numbering.h"
#include "order_walk.h"
#include "run.h"

namespace ordplan {

namespace {

// How many bytes at `mine` equal the first ones of `theirs`: whole pieces are compared with
// memcmp, and only a piece that differs byte by byte.
std::size_t SameBytes(const char* mine, std::string_view theirs) {
  constexpr std::size_t Piece = 4096;
  std::size_t same = 0;
  while (same < theirs.size()) {
    const std::size_t size = std::min(Piece, theirs.size() - same);
    if (std::memcmp(mine + same, theirs.data() + same, size) != 0) {
      while (mine[same] == theirs[same]) ++same;
      return same;
    }
    same += size;
  }
  return same;
}

// The file read forward. Most of it is only compared with ordplan's own report (Compare);
// what is read again to find a block's lines comes as copies (Bytes), from as far back as
// KeepBehind bytes before the farthest byte compared.
//
// Where the system maps the file into memory (OsFile::MapForReading) the bytes are compared
// and copied straight from the mapping, which spares the copy that reading makes; each such
// access is guarded (WithMappedMemory), so a file that another program shortens meanwhile ends
// the reading with ReportReadError instead of a signal. Elsewhere the file is read into a
// buffer.
class ReportStream {
 public:
  static constexpr std::size_t KeepBehind = 64 * 1024;
  static constexpr std::size_t MaxAsked = std::size_t{1} << 20;

  explicit ReportStream(OsFile& file) : file_(file), buffer_(new char[Capacity]) {
    std::string_view view;
    mapped_ = file_.MapForReading(0, 0, view);
  }

  // How many of the `size` bytes at `bytes` (at most MaxAsked) equal the file's from
  // `offset`; `available` is how many the file holds there (fewer than `size` at its end).
  std::size_t Compare(std::uint64_t offset, const char* bytes, std::size_t size,
                      std::size_t& available) {
    if (mapped_) {
      struct Comparison {
        const char* Bytes;
        std::string_view Mapped;
        std::size_t Same;
      } comparison{bytes, Mapped(offset, size), 0};
      available = comparison.Mapped.size();
      Guarded(
          [](void* context) {
            auto* c = static_cast<Comparison*>(context);
            c->Same = SameBytes(c->Bytes, c->Mapped);
          },
          &comparison);
      return comparison.Same;
    }
    const std::string_view file = Buffered(offset, size);
    available = file.size();
    return SameBytes(bytes, file);
  }

  // A copy of the bytes from `offset` on, `size` of them (at most MaxAsked), fewer only where
  // the file ends.
  std::string Bytes(std::uint64_t offset, std::size_t size) {
    if (mapped_) {
      struct Copy {
        std::string_view Mapped;
        std::string Out;
      } copy{Mapped(offset, size), std::string()};
      copy.Out.resize(copy.Mapped.size());
      Guarded(
          [](void* context) {
            auto* c = static_cast<Copy*>(context);
            // An empty view may have no address at all, which memcpy must not be given.
            if (!c->Mapped.empty()) std::memcpy(c->Out.data(), c->Mapped.data(), c->Mapped.size());
          },
          &copy);
      return std::move(copy.Out);
    }
    return std::string(Buffered(offset, size));
  }

  // Whether the file holds a byte at `offset`.
  bool Holds(std::uint64_t offset) { return !Bytes(offset, 1).empty(); }

  std::uint64_t Read() const { return mapped_ ? read_ : base_ + filled_; }

 private:
  static constexpr std::size_t Capacity = 2 * MaxAsked + KeepBehind;

  // The mapped view of the bytes from `offset` on; where the system maps no more of the
  // file, the file is read from its start into the buffer instead (the view then empty and
  // mapped_ false).
  std::string_view Mapped(std::uint64_t offset, std::size_t size) {
    std::string_view view;
    if (!file_.MapForReading(offset, size, view)) {
      mapped_ = false;
      return Buffered(offset, size);
    }
    read_ = std::max<std::uint64_t>(read_, offset + view.size());
    return view;
  }

  // Runs `access` on `context` guarded against a mapping that lost its pages.
  void Guarded(void (*access)(void*), void* context) {
    if (!mapped_) {
      access(context);  // the bytes are in the buffer
    } else if (!WithMappedMemory(access, context)) {
      throw ReportReadError(FileResult::System(0),
                            "another program shortened it while it was read");
    }
  }

  // The bytes from `offset` on in the buffer, `size` of them or fewer at the file's end;
  // valid until the next call.
  std::string_view Buffered(std::uint64_t offset, std::size_t size) {
    assert(size <= MaxAsked && offset >= base_);
    while (offset + size > base_ + filled_ && !atEnd_) Fill(offset);
    if (offset >= base_ + filled_) return {};
    const std::size_t from = static_cast<std::size_t>(offset - base_);
    return std::string_view(buffer_.get() + from, std::min(size, filled_ - from));
  }

  // Reads more, keeping what lies from KeepBehind before `offset` on.
  void Fill(std::uint64_t offset) {
    const std::uint64_t keepFrom = std::max(
        base_, std::min(offset, base_ + filled_) - std::min<std::uint64_t>(offset, KeepBehind));
    const std::size_t drop = static_cast<std::size_t>(keepFrom - base_);
    if (drop > 0) {
      std::memmove(buffer_.get(), buffer_.get() + drop, filled_ - drop);
      filled_ -= drop;
      base_ = keepFrom;
    }
    std::size_t got = 0;
    const FileResult result = file_.Read(buffer_.get() + filled_, Capacity - filled_, got);
    if (result.Failed()) throw ReportReadError(result, "");
    if (got == 0) atEnd_ = true;
    filled_ += got;
  }

  OsFile& file_;
  bool mapped_ = false;
  std::uint64_t read_ = 0;  // the end of the farthest view of the mapping
  std::unique_ptr<char[]> buffer_;
  std::uint64_t base_ = 0;  // the file's offset of buffer_[0]
  std::size_t filled_ = 0;
  bool atEnd_ = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer as ordplan writes one: an optional minus sign and digits without leading
// zeros ("0" alone; no "-0"), at most 19 digits. Takes it from the front of `text`.
bool TakeInteger(std::string_view& text, std::int64_t& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++at;
  const std::size_t first = at;
  std::uint64_t magnitude = 0;
  while (at < text.size() && IsDigit(text[at]) && at - first < 19) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++at;
  }
  const std::size_t digits = at - first;
  if (digits == 0 || (at < text.size() && IsDigit(text[at]))) return false;
  if (digits > 1 && text[first] == '0') return false;
  if (negative && magnitude == 0) return false;
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  text.remove_prefix(at);
  return true;
}

bool TakeText(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// An integer field of `width`: spaces, then the value's text, exactly `width` characters when
// the text is shorter; else the text alone. For a 32-bit value of a row, whose text is at
// most 11 characters, the field is one of the two given lengths.
bool IntegerOfField(std::string_view field, std::int32_t& value) {
  std::size_t spaces = 0;
  while (spaces < field.size() && field[spaces] == ' ') ++spaces;
  std::string_view text = field.substr(spaces);
  std::int64_t parsed = 0;
  if (!TakeInteger(text, parsed) || !text.empty()) return false;
  if (parsed < std::numeric_limits<std::int32_t>::min() ||
      parsed > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(parsed);
  return true;
}

// The line (from 1) of the file that holds the byte at `offset`, given where a block starts
// and the offsets of its lines' ends.
struct BlockLines {
  std::int64_t FirstLine = 0;
  std::uint64_t Start = 0;
  std::vector<std::uint64_t> Ends;  // the offset just after each line's line end found
  bool Whole = false;               // all the block's lines are there

  std::int64_t LineOf(std::uint64_t offset) const {
    std::int64_t line = FirstLine;
    for (const std::uint64_t end : Ends) {
      if (offset < end) break;
      ++line;
    }
    return line;
  }
};

// Where a line that starts at `from` ends: the offset just after its CR LF, looked for within
// `longest` bytes of lines made of the bytes `allowed` accepts. 0 when there is none.
template <typename Allowed>
std::uint64_t LineEndWithin(ReportStream& stream, std::uint64_t from, std::size_t longest,
                            Allowed allowed) {
  const std::string text = stream.Bytes(from, longest);
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') return from + i + 2;
    if (!allowed(text[i])) return 0;
  }
  return 0;
}

bool IsFieldByte(char c) { return IsDigit(c) || c == ' ' || c == '-' || c == '.'; }

// The longest a row's text after its label can be, and a last line.
constexpr std::size_t LongestRowBody = MaxRowStartText + MaxRowEndText + 64;
constexpr std::size_t LongestLastLine = 256;

// The block of the given order, read and checked: every row must be its job's row.
struct GivenOrder {
  std::int32_t Count = 0;
  std::vector<Job> Jobs;
  std::string Labels;  // their bytes in the report
  std::uint64_t Length = 0;
  std::int64_t Lines = 0;
};

[[noreturn]] void Fail(std::int64_t line, const std::string& what) {
  throw NotAReport("line " + std::to_string(line) + ": " + what);
}

GivenOrder ReadGivenOrder(ReportStream& stream, const EncodedBlockTexts& texts,
                          const CodePage& codePage) {
  GivenOrder given;
  const std::string opening = texts.GivenOrderLabel + texts.NumberOpen;
  const std::string start = stream.Bytes(0, 4096);
  std::string_view text = start;
  if (text.empty()) throw NotAReport("the file is empty");
  if (!TakeText(text, opening)) {
    Fail(1, "it does not begin with \"" + opening + "\" as the block of the given order does");
  }
  std::int64_t count = 0;
  if (!TakeInteger(text, count) || !TakeText(text, texts.NumberClose)) {
    Fail(1, "no job count between \"[\" and \"]:\"");
  }
  if (count == 0 || count > MaxJobs || count < std::numeric_limits<std::int32_t>::min()) {
    Fail(1, "a job count of " + std::to_string(count) + ", which no complete block of ordplan has");
  }
  given.Count = static_cast<std::int32_t>(count);
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (text.size() < n + LineEnd.size())
    Fail(1, "the file ends inside the block of the given order");
  given.Labels.assign(text.substr(0, n));
  text.remove_prefix(n);
  if (!TakeText(text, LineEnd)) Fail(1, "more than " + std::to_string(n) + " labels");
  if (given.Labels.find('\x1A') != std::string::npos) {
    Fail(1, "a label 0x1A, which ordplan reads as the end of its job list");
  }
  std::uint64_t at = start.size() - text.size();
  const std::string header = stream.Bytes(at, texts.ColumnHeaderLine.size());
  if (header.size() < texts.ColumnHeaderLine.size() && texts.ColumnHeaderLine.starts_with(header)) {
    Fail(2, "the file ends inside the block of the given order");
  }
  if (header != texts.ColumnHeaderLine) Fail(2, "not the column header line");
  at += texts.ColumnHeaderLine.size();

  std::int64_t completion = 0;
  double sumTardiness = 0;
  double sumSquares = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int64_t line = 3 + static_cast<std::int64_t>(k);
    const std::string row = stream.Bytes(at, LongestRowBody + 3);
    const std::string expectedStart = "  " + given.Labels.substr(k, 1);
    if (!row.starts_with(expectedStart)) {
      Fail(line, "not the row of job " + std::to_string(k + 1) + " of the given order");
    }
    const std::uint64_t end = LineEndWithin(stream, at + 3, LongestRowBody, IsFieldByte);
    if (end == 0) {
      const std::string rest = stream.Bytes(at, LongestRowBody + 3);
      Fail(line, rest.size() < LongestRowBody + 3 && rest.find(LineEnd) == std::string_view::npos
                     ? "the file ends inside the block of the given order"
                     : "not a row of the report");
    }
    const std::string_view body =
        std::string_view(row).substr(3, static_cast<std::size_t>(end - at) - 3);
    // The processing time's and the due date's fields are 10 characters, or 11 for a value of
    // 11 characters; of the lengths that read as numbers, the row must be the job's row.
    bool found = false;
    for (std::size_t first = 10; first <= 11 && !found; ++first) {
      for (std::size_t second = 10; second <= 11 && !found; ++second) {
        if (body.size() < first + second) continue;
        Job job{};
        if (!IntegerOfField(body.substr(0, first), job.ProcessingTime) ||
            !IntegerOfField(body.substr(first, second), job.DueDate) || job.ProcessingTime == 0) {
          continue;
        }
        char16_t label = 0;
        const unsigned char byte = static_cast<unsigned char>(given.Labels[k]);
        codePage.DecodeCharacter(std::span(&byte, 1), label);
        job.Label = label;
        job.CriticalRatio = CriticalRatio(job.DueDate, job.ProcessingTime);
        Job placed = job;
        std::int64_t running = completion;
        PlaceJob(placed, running);
        char out[3 * MaxFieldText];
        std::size_t length = FormatRowStart(given.Labels.substr(k, 1), placed, out);
        length += FormatRowEnd(placed, out + length);
        if (std::string_view(row).substr(0, static_cast<std::size_t>(end - at)) !=
            std::string_view(out, length)) {
          continue;
        }
        found = true;
        completion = running;
        sumTardiness += TardinessTerm(placed);
        sumSquares += SquaredTardinessTerm(placed);
        given.Jobs.push_back(job);
      }
    }
    if (!found) {
      Fail(line, "the row of job " + std::to_string(k + 1) +
                     " does not follow from its processing time and due date as ordplan "
                     "computes it");
    }
    at = end;
  }

  const std::int64_t lastLine = 3 + static_cast<std::int64_t>(n);
  const std::int32_t divisor = given.Count;
  char out[4 * MaxFieldText];
  std::size_t length = 0;
  const auto add = [&](std::string_view piece) {
    std::memcpy(out + length, piece.data(), piece.size());
    length += piece.size();
  };
  add(texts.MeanTitle);
  length += FormatLastLineValue(MeanTardiness(sumTardiness, divisor), out + length);
  add(texts.RmsTitle);
  length += FormatLastLineValue(RmsTardiness(sumSquares, divisor), out + length);
  add(LineEnd);
  const std::string last = stream.Bytes(at, length);
  if (last.size() < length && std::string_view(out, length).starts_with(last)) {
    Fail(lastLine, "the file ends inside the block of the given order");
  }
  if (last != std::string_view(out, length)) {
    Fail(lastLine,
         "not the last line of the block of the given order: its mean and "
         "root-mean-square tardiness do not follow from the rows");
  }
  given.Length = at + length;
  given.Lines = lastLine;
  return given;
}

// The lines of a permutation block of `n` jobs as the file holds them from `start`: line 1
// with "P[", a number, "]:" and n labels; the column header line; n rows; the last line. The
// lines' ends are found, not their values checked. Not Whole when the file ends inside the
// block, or holds something else there, which `problem` then names.
BlockLines ReadBlockLines(ReportStream& stream, const EncodedBlockTexts& texts, std::size_t n,
                          std::uint64_t start, std::int64_t firstLine,
                          std::optional<ReportLine>& problem) {
  BlockLines lines;
  lines.FirstLine = firstLine;
  lines.Start = start;
  const auto stop = [&](std::int64_t line, const std::string& what) {
    // A line that the file cuts short is no problem of its own: the file ends there.
    const std::uint64_t from = lines.Ends.empty() ? start : lines.Ends.back();
    const std::string rest = stream.Bytes(from, LongestRowBody + LongestLastLine);
    if (rest.size() == LongestRowBody + LongestLastLine ||
        rest.find(LineEnd) != std::string_view::npos) {
      problem = ReportLine{line, what};
    }
    return lines;
  };
  const std::string opening = texts.PermutationLabel + texts.NumberOpen;
  const std::string first = stream.Bytes(start, 64);
  std::string_view text = first;
  std::int64_t number = 0;
  if (!TakeText(text, opening) || !TakeInteger(text, number) ||
      !TakeText(text, texts.NumberClose) || text.size() < n + LineEnd.size() ||
      text.substr(n, LineEnd.size()) != LineEnd) {
    return stop(firstLine, "not the first line of a block (\"" + opening +
                               "\", its number, "
                               "\"]:\" and the labels)");
  }
  std::uint64_t at = start + (first.size() - text.size()) + n + LineEnd.size();
  lines.Ends.push_back(at);
  if (stream.Bytes(at, texts.ColumnHeaderLine.size()) != texts.ColumnHeaderLine) {
    return stop(firstLine + 1, "not the column header line");
  }
  at += texts.ColumnHeaderLine.size();
  lines.Ends.push_back(at);
  // A row: the label's field (two spaces and the label, whatever byte it is), then anything
  // up to its line end.
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t end =
        stream.Bytes(at, 2) == "  " && stream.Holds(at + 3)
            ? LineEndWithin(stream, at + 3, LongestRowBody, [](char) { return true; })
            : 0;
    if (end == 0) return stop(firstLine + 2 + static_cast<std::int64_t>(k), "not a row");
    at = end;
    lines.Ends.push_back(at);
  }
  const std::string last = stream.Bytes(at, LongestLastLine);
  const std::uint64_t end =
      last.starts_with(texts.MeanTitle)
          ? LineEndWithin(stream, at, LongestLastLine, [](char) { return true; })
          : 0;
  if (end == 0 ||
      std::string_view(last).substr(0, static_cast<std::size_t>(end - at)).find(texts.RmsTitle) ==
          std::string_view::npos) {
    return stop(firstLine + 2 + static_cast<std::int64_t>(n),
                "not the last line of a block (the mean and root-mean-square tardiness)");
  }
  lines.Ends.push_back(end);
  lines.Whole = true;
  return lines;
}

// A summary line from `at`: `title`, a fixed-point field, " pro ", a number, ".permutaci".
// Returns where it ends, or 0.
std::uint64_t ReadSummaryLine(ReportStream& stream, const EncodedBlockTexts& texts,
                              const std::string& title, std::uint64_t at,
                              std::optional<SummaryLine>& line) {
  const std::string bytes = stream.Bytes(at, LongestLastLine);
  std::string_view text = bytes;
  const std::size_t available = text.size();
  if (!TakeText(text, title)) return 0;
  std::size_t value = 0;
  while (value < text.size() && text[value] == ' ') ++value;
  std::size_t valueEnd = value;
  while (valueEnd < text.size() && IsFieldByte(text[valueEnd]) && text[valueEnd] != ' ') ++valueEnd;
  SummaryLine summary;
  summary.Value.assign(text.substr(value, valueEnd - value));
  text.remove_prefix(valueEnd);
  if (summary.Value.empty() || !TakeText(text, texts.SummaryBy) ||
      !TakeInteger(text, summary.Permutation) || !TakeText(text, texts.SummaryEnd) ||
      !TakeText(text, LineEnd)) {
    return 0;
  }
  line = summary;
  return at + (available - text.size());
}

// The file side of ordplan's own run over the jobs: ordplan's report as it is handed to the
// file is compared with the file's bytes (OsFile::Write), a block that differs is read again
// line by line and skipped, and the comparison goes on after it. A write that finds the file
// ended, or a block without a block's lines, fails: the run then ends.
class ReportComparison final : public OsFile {
 public:
  ReportComparison(ReportStream& stream, const EncodedBlockTexts& texts, const GivenOrder& given,
                   ReportContents& contents)
      : stream_(stream),
        texts_(texts),
        given_(given),
        contents_(contents),
        n_(given.Count > 0 ? static_cast<std::size_t>(given.Count) : 0) {}

  FileResult Read(void*, std::size_t, std::size_t& got) override {
    got = 0;
    return FileResult::System(9);  // never read
  }

  FileResult Write(const void* data, std::size_t size, std::size_t& stored) override {
    stored = 0;
    if (stopped_) return Stop;
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
      if (expected_ < skipUntil_) {
        const std::size_t skip =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - done, skipUntil_ - expected_));
        expected_ += skip;
        done += skip;
        continue;
      }
      std::size_t available = 0;
      const std::size_t same =
          stream_.Compare(expected_ + shift_, bytes + done,
                          std::min(size - done, ReportStream::MaxAsked), available);
      if (available == 0) {
        Ended();
        return Stop;
      }
      expected_ += same;
      done += same;
      if (same < available && !Differs()) return Stop;
    }
    stored = size;
    return FileSuccess;
  }

  FileResult Close() override { return FileSuccess; }
  std::uint64_t RoomLeft() override { return UnknownRoom; }

  // After ordplan's run has written all of its report, which the file holds: every block
  // whole, the summary lines as ordplan writes them, and perhaps more after them.
  void Finished() {
    contents_.Blocks = contents_.Orders;
    contents_.Complete = true;
    contents_.SummaryAgrees = true;
    // The summary lines are the file's last two lines before expected_ + shift_, and no line
    // end stands inside them.
    const std::uint64_t end = expected_ + shift_;
    const std::uint64_t tailStart = end - std::min<std::uint64_t>(end, 2 * LongestLastLine);
    const std::string tail = stream_.Bytes(tailStart, static_cast<std::size_t>(end - tailStart));
    std::size_t lineStart = tail.size() - LineEnd.size();
    for (int line = 0; line < 2; ++line) lineStart = tail.rfind(LineEnd, lineStart - 1);
    const std::uint64_t summaryStart = tailStart + lineStart + LineEnd.size();
    const std::uint64_t second = ReadSummaryLine(stream_, texts_, texts_.BestMeanTitle,
                                                 summaryStart, contents_.BestMeanLine);
    ReadSummaryLine(stream_, texts_, texts_.BestRmsTitle, second, contents_.BestRmsLine);
    if (stream_.Holds(expected_ + shift_)) {
      contents_.Damage = ReportLine{SummaryFirstLine() + 2, "text after the summary lines"};
    }
  }

  bool Stopped() const { return stopped_; }

 private:
  // A failure no system reports for a write: the comparison has ended the run.
  static constexpr FileResult Stop = FileResult::System(-1);

  std::int64_t BlockFirstLine(std::int64_t block) const {
    return given_.Lines + (block - 1) * static_cast<std::int64_t>(n_ + 3) + 1;
  }
  std::int64_t SummaryFirstLine() const { return BlockFirstLine(contents_.Orders + 1); }

  // Moves the walk over the blocks to the one that holds the expected offset `offset`, or
  // past the last block; true when a block holds it.
  bool WalkTo(std::uint64_t offset) {
    if (n_ == 0) return false;
    if (!walk_) {
      walk_.emplace(given_.Jobs, texts_);
      blockStart_ = given_.Length;
      blockEnd_ = blockStart_ + walk_->BlockLength();
    }
    while (offset >= blockEnd_) {
      if (!walk_->Next()) {
        afterBlocks_ = true;
        return false;
      }
      blockStart_ = blockEnd_;
      blockEnd_ = blockStart_ + walk_->BlockLength();
    }
    return !afterBlocks_;
  }

  // The file differs from ordplan's report at the expected offset expected_: false when
  // reading stops there.
  bool Differs() {
    if (!WalkTo(expected_)) return SummaryDiffers();
    const std::int64_t block = walk_->Number();
    const std::uint64_t fileStart = blockStart_ + shift_;
    std::optional<ReportLine> problem;
    const BlockLines lines =
        ReadBlockLines(stream_, texts_, n_, fileStart, BlockFirstLine(block), problem);
    if (!lines.Whole) {
      // The file ends inside this block, or holds something else there.
      contents_.Blocks = block - 1;
      if (problem) {
        contents_.Damage = problem;
      } else {
        contents_.CutAt = ReportLine{lines.LineOf(stream_.Read()),
                                     "the file ends inside block " + std::to_string(block)};
      }
      stopped_ = true;
      return false;
    }
    ++contents_.DisagreeingBlocks;
    if (!contents_.FirstDisagreeingBlock) {
      contents_.Consistent = false;
      contents_.FirstDisagreeingBlock = block;
      contents_.FirstDisagreement = ReportLine{
          lines.LineOf(expected_ + shift_),
          "block " + std::to_string(block) + " is not the block ordplan writes for its order"};
    }
    const std::uint64_t fileLength = lines.Ends.back() - fileStart;
    shift_ += fileLength;
    shift_ -= blockEnd_ - blockStart_;
    skipUntil_ = blockEnd_;
    return true;
  }

  // The file differs after the last block: in the summary lines, or it holds more blocks.
  bool SummaryDiffers() {
    contents_.Blocks = contents_.Orders;
    const std::uint64_t summaryStart = SummaryStart();
    const std::int64_t line = SummaryFirstLine();
    if (!stream_.Holds(summaryStart)) {
      contents_.CutAt = ReportLine{line, "the file ends before the summary lines"};
    } else {
      std::optional<SummaryLine> mean, rms;
      const std::uint64_t second =
          ReadSummaryLine(stream_, texts_, texts_.BestMeanTitle, summaryStart, mean);
      const std::uint64_t end =
          second == 0 ? 0 : ReadSummaryLine(stream_, texts_, texts_.BestRmsTitle, second, rms);
      contents_.BestMeanLine = mean;
      contents_.BestRmsLine = rms;
      if (end == 0) {
        const std::int64_t at = second == 0 ? line : line + 1;
        if (stream_.Holds(second == 0 ? summaryStart : second) &&
            !LineCutShort(second == 0 ? summaryStart : second)) {
          contents_.Damage = ReportLine{at, "not a summary line of the report"};
        } else {
          contents_.CutAt = ReportLine{at, "the file ends inside the summary lines"};
        }
      } else {
        contents_.Complete = true;
        if (stream_.Holds(end))
          contents_.Damage = ReportLine{line + 2, "text after the summary lines"};
      }
    }
    stopped_ = true;
    return false;
  }

  // Whether the line from `at` ends with the file before its line end.
  bool LineCutShort(std::uint64_t at) {
    const std::string rest = stream_.Bytes(at, LongestLastLine);
    return rest.size() < LongestLastLine && rest.find(LineEnd) == std::string_view::npos;
  }

  // Where the summary lines start in the file, once the walk has passed the last block.
  std::uint64_t SummaryStart() const { return (n_ == 0 ? given_.Length : blockEnd_) + shift_; }

  // The file ends where ordplan's report goes on.
  void Ended() {
    stopped_ = true;
    if (!WalkTo(expected_)) {
      SummaryDiffers();
      return;
    }
    const std::int64_t block = walk_->Number();
    contents_.Blocks = block - 1;
    std::optional<ReportLine> unused;
    const BlockLines lines =
        ReadBlockLines(stream_, texts_, n_, blockStart_ + shift_, BlockFirstLine(block), unused);
    contents_.CutAt = ReportLine{lines.LineOf(stream_.Read()),
                                 "the file ends inside block " + std::to_string(block)};
  }

  ReportStream& stream_;
  const EncodedBlockTexts& texts_;
  const GivenOrder& given_;
  ReportContents& contents_;
  const std::size_t n_;

  std::uint64_t expected_ = 0;   // bytes of ordplan's report so far
  std::uint64_t shift_ = 0;      // the file's offset of a byte, less its offset in the report
  std::uint64_t skipUntil_ = 0;  // the end of a block that differs, which is not compared
  bool stopped_ = false;

  std::optional<OrderWalk> walk_;
  std::uint64_t blockStart_ = 0;  // of the walk's block in ordplan's report
  std::uint64_t blockEnd_ = 0;
  bool afterBlocks_ = false;
};

}  // namespace

ReportReadError::ReportReadError(FileResult result, const std::string& what)
    : std::runtime_error(what), result_(result) {}

namespace {

// ordplan.txt for the jobs of the given order: the count, and a line for each job with its
// label's byte (the line's first character, whatever it is), the processing time and the due
// date. ordplan reads back exactly these jobs.
std::string JobListText(const GivenOrder& given) {
  std::string text = std::to_string(given.Count) + "\r\n";
  for (std::size_t k = 0; k < given.Jobs.size(); ++k) {
    text += given.Labels[k];
    text += ' ' + std::to_string(given.Jobs[k].ProcessingTime) + ' ' +
            std::to_string(given.Jobs[k].DueDate) + "\r\n";
  }
  return text;
}

// A file of text in memory, read from its start.
class TextFile final : public OsFile {
 public:
  explicit TextFile(std::string text) : text_(std::move(text)) {}
  FileResult Read(void* buffer, std::size_t size, std::size_t& got) override {
    got = std::min(size, text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, got);
    at_ += got;
    return FileSuccess;
  }
  FileResult Write(const void*, std::size_t, std::size_t& stored) override {
    stored = 0;
    return ErrorAccessDenied;
  }
  FileResult Close() override { return FileSuccess; }
  std::uint64_t RoomLeft() override { return UnknownRoom; }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// The report file of ordplan's run: its writes go to the comparison, which outlives it.
class ComparedReport final : public OsFile {
 public:
  explicit ComparedReport(ReportComparison& comparison) : comparison_(comparison) {}
  FileResult Read(void* buffer, std::size_t size, std::size_t& got) override {
    return comparison_.Read(buffer, size, got);
  }
  FileResult Write(const void* data, std::size_t size, std::size_t& stored) override {
    return comparison_.Write(data, size, stored);
  }
  FileResult Close() override { return comparison_.Close(); }
  std::uint64_t RoomLeft() override { return comparison_.RoomLeft(); }

 private:
  ReportComparison& comparison_;
};

// The files of ordplan's run: its job list from the text given, its report compared.
class ReplayFiles final : public FileSystem {
 public:
  ReplayFiles(std::string jobList, ReportComparison& comparison)
      : jobList_(std::move(jobList)), comparison_(comparison) {}
  FileResult CreateForWriting(std::u16string_view, std::unique_ptr<OsFile>& file) override {
    file = std::make_unique<ComparedReport>(comparison_);
    return FileSuccess;
  }
  FileResult OpenForReading(std::u16string_view, std::unique_ptr<OsFile>& file) override {
    file = std::make_unique<TextFile>(jobList_);
    return FileSuccess;
  }
  // ordplan's run makes no other use of files.
  FileResult CreateNew(std::u16string_view, std::unique_ptr<OsFile>&) override {
    return ErrorAccessDenied;
  }
  FileResult Replace(std::u16string_view, std::u16string_view) override {
    return ErrorAccessDenied;
  }
  FileResult Remove(std::u16string_view) override { return ErrorAccessDenied; }
  bool SameFile(std::u16string_view, std::u16string_view) override { return false; }

 private:
  std::string jobList_;
  ReportComparison& comparison_;
};

}  // namespace

ReportContents ReadReport(OsFile& file) {
  ReportStream stream(file);
  const CodePage& codePage = Windows1250();
  const EncodedBlockTexts texts(codePage);
  const GivenOrder given = ReadGivenOrder(stream, texts, codePage);
  ReportContents contents;
  contents.Count = given.Count;
  contents.Jobs = given.Jobs;
  contents.Orders = given.Count > 0 ? Factorial(given.Count) : 0;

  ReportComparison comparison(stream, texts, given, contents);
  ReplayFiles files(JobListText(given), comparison);
  auto run = std::make_unique<RunState>(files, codePage);
  try {
    Run(*run);
    comparison.Finished();
  } catch (const RunFailure& failure) {
    // The comparison ends ordplan's run where reading stops; nothing else can, as the jobs
    // are those of a block ordplan wrote.
    if (!comparison.Stopped())
      throw NotAReport("ordplan fails on these jobs: " + failure.Message());
  }
  contents.Bytes = stream.Read();
  return contents;
}

}  // namespace ordplan
