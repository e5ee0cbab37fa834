// The layout of the report, written down once: the texts and fields of a block and of the two
// summary lines that end the report. The plain writer (ReportSequence), the block generator,
// the driver's summary lines and the report view's reader all take it from here.
//
// The block of an order of n jobs:
//   line 1         label ("Zadany vektor" or "P"), "[", the block's number, "]:", the n labels
//   line 2         the column header
//   lines 3..n+2   one row per job: label, processing time, due date, critical ratio,
//                  completion, tardiness, squared tardiness
//   line n+3       "celkove zpozdeni:", the mean, "  kva. odchylka:", the root-mean-square
// and after the last block the report ends with the two summary lines
//   " Min. zpozdeni:", the best mean, " pro ", the number of the permutation, ".permutaci"
//   " Min. kv.zpozdeni:", the best root-mean-square, " pro ", its permutation, ".permutaci"
// Every line ends with CR LF. Every value is a field of fields.h: right-aligned in its width,
// never cut, so a value wider than its field widens the line.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "job_list.h"
#include "output_text_file.h"
#include "platform.h"

namespace ordplan {

// The kinds of fields a report line is built from (fields.h).
enum class FieldKind : std::uint8_t { Character, Integer, Fixed };

struct FieldFormat {
  FieldKind Kind;
  int Width;
  int Decimals;
};

// Line 1.
inline constexpr std::u16string_view GivenOrderLabel = u"Zadany vektor";
inline constexpr std::u16string_view PermutationLabel = u"P";
inline constexpr std::u16string_view NumberOpen = u"[";
inline constexpr std::u16string_view NumberClose = u"]:";
inline constexpr FieldFormat BlockNumberField{FieldKind::Integer, 0, 0};
inline constexpr FieldFormat OrderLabelField{FieldKind::Character, 0, 0};

// Line 2, without its line end.
inline constexpr std::u16string_view ColumnHeader =
    u"Uloha  \tCelk. cas  Termin    CR   Dokoncen\u00ED  Zpozdeni   Kv.zpoz.";

// The fields of a row, in their order.
enum class RowField : std::uint8_t {
  Label,
  ProcessingTime,
  DueDate,
  CriticalRatio,
  Completion,
  Tardiness,
  SquaredTardiness,
};
inline constexpr std::array<FieldFormat, 7> RowFields = {{
    {FieldKind::Character, 3, 0},  // Label
    {FieldKind::Integer, 10, 0},   // ProcessingTime
    {FieldKind::Integer, 10, 0},   // DueDate
    {FieldKind::Fixed, 10, 3},     // CriticalRatio
    {FieldKind::Integer, 10, 0},   // Completion
    {FieldKind::Integer, 10, 0},   // Tardiness
    {FieldKind::Integer, 10, 0},   // SquaredTardiness
}};
constexpr const FieldFormat& Row(RowField field) {
  return RowFields[static_cast<std::size_t>(field)];
}

// The last line of a block.
inline constexpr std::u16string_view MeanTitle = u"celkove zpozdeni:";
inline constexpr std::u16string_view RmsTitle = u"  kva. odchylka:";
inline constexpr FieldFormat LastLineValueField{FieldKind::Fixed, 8, 3};

// The two summary lines.
inline constexpr std::u16string_view BestMeanTitle = u" Min. zpozdeni:";
inline constexpr std::u16string_view BestRmsTitle = u" Min. kv.zpozdeni:";
inline constexpr FieldFormat SummaryValueField{FieldKind::Fixed, 8, 3};
inline constexpr std::u16string_view SummaryBy = u" pro ";
inline constexpr FieldFormat SummaryPermutationField{FieldKind::Integer, 0, 0};
inline constexpr std::u16string_view SummaryEnd = u".permutaci";

inline constexpr std::string_view LineEnd = "\r\n";

// The longest texts of the values, and so of their fields. Times are 32-bit; the completion
// of up to MaxJobs jobs, their tardiness and its square are exact (job_list.h):
//   a 32-bit integer         "-2147483648"             11
//   a critical ratio         "-2147483648.000"         15: |due date / processing time| <= 2^31
//   a completion             "-21474836480"            12: ten times of -2^31
//   a tardiness              "23622320118"             11: ten times of 2^31 - 1, due -2^31
//   a squared tardiness      21 digits                 the square of the largest tardiness
//   a mean or a root-mean-square, below 2^35 as every tardiness is: 11 digits and ".000" 15
inline constexpr std::size_t MaxInt32Text = 11;
inline constexpr std::size_t MaxCriticalRatioText = 15;
inline constexpr std::size_t MaxCompletionText = 12;
inline constexpr std::size_t MaxTardinessText = 11;
inline constexpr std::size_t MaxSquaredTardinessText = 21;
inline constexpr std::size_t MaxLastLineValueText = 15;

// The length of a field whose value's text is `text` long.
constexpr std::size_t FieldLength(const FieldFormat& field, std::size_t text) {
  return std::max(text, static_cast<std::size_t>(field.Width));
}

// The longest parts of a row: up to the completion with a label of one byte, and from the
// completion on with the line end.
inline constexpr std::size_t MaxRowStartText =
    FieldLength(Row(RowField::Label), 1) +
    FieldLength(Row(RowField::ProcessingTime), MaxInt32Text) +
    FieldLength(Row(RowField::DueDate), MaxInt32Text) +
    FieldLength(Row(RowField::CriticalRatio), MaxCriticalRatioText);
inline constexpr std::size_t MaxRowEndText =
    FieldLength(Row(RowField::Completion), MaxCompletionText) +
    FieldLength(Row(RowField::Tardiness), MaxTardinessText) +
    FieldLength(Row(RowField::SquaredTardiness), MaxSquaredTardinessText) + LineEnd.size();
inline constexpr std::size_t MaxLastLineValueField =
    FieldLength(LastLineValueField, MaxLastLineValueText);

// The plain writing of each piece through the report writer's field kinds, as ReportSequence
// and the driver write them. The caller checks after each statement.
//
// Line 1 up to the labels: `label`, "[", `number`, "]:".
void WriteBlockNumber(OutputTextFile& report, std::u16string_view label, std::int32_t number);
// One label of line 1.
void WriteOrderLabel(OutputTextFile& report, char16_t label);
// The column header line with its line end.
void WriteColumnHeaderLine(OutputTextFile& report);
// The row of a placed job (its Completion, Tardiness and SquaredTardiness filled in), with its
// line end.
void WriteRow(OutputTextFile& report, const Job& job);
// The last line of a block, with its line end.
void WriteLastLine(OutputTextFile& report, double mean, double rms);
// A summary line: `title` (BestMeanTitle or BestRmsTitle), the best value, " pro ", the number
// of the permutation that first reached it, ".permutaci", the line end.
void WriteSummaryLine(OutputTextFile& report, std::u16string_view title, double best,
                      std::int32_t sequence);

// The same pieces as bytes, for writers and readers that work on the text in place (the block
// generator, the report view). Each writes to `out` and returns the length.
//
// The fields of a row up to the completion: the label whose bytes in the code page are
// `encodedLabel`, the processing time, the due date, the critical ratio. At most
// MaxRowStartText bytes for a label of one byte.
std::size_t FormatRowStart(std::string_view encodedLabel, const Job& job, char* out);
// The fields of a placed job from the completion on, and the line end: at most MaxRowEndText.
std::size_t FormatRowEnd(const Job& placed, char* out);
// A value of the last line: at most MaxLastLineValueField bytes.
std::size_t FormatLastLineValue(double value, char* out);

// The layout's texts in a code page.
struct EncodedBlockTexts {
  explicit EncodedBlockTexts(const CodePage& codePage);

  std::string GivenOrderLabel;
  std::string PermutationLabel;
  std::string NumberOpen;
  std::string NumberClose;
  std::string ColumnHeaderLine;  // with its line end
  std::string MeanTitle;
  std::string RmsTitle;
  std::string BestMeanTitle;
  std::string BestRmsTitle;
  std::string SummaryBy;
  std::string SummaryEnd;

  // The longest permutation block of `jobs` jobs (1 to MaxJobs) with a one-byte label each,
  // whose row starts are at most `longestRowStart` bytes.
  std::size_t MaxPermutationBlock(int jobs, std::size_t longestRowStart) const;
};

}  // namespace ordplan
