#include "block_layout.h"

#include "fields.h"

namespace ordplan {

namespace {

std::string Encoded(const CodePage& codePage, std::u16string_view text) {
  std::string bytes;
  codePage.Encode(text, bytes);
  return bytes;
}

}  // namespace

void WriteBlockNumber(OutputTextFile& report, std::u16string_view label, std::int32_t number) {
  report.WriteText(label);
  report.WriteText(NumberOpen);
  report.WriteInteger(number, BlockNumberField.Width);
  report.WriteText(NumberClose);
}

void WriteOrderLabel(OutputTextFile& report, char16_t label) {
  report.WriteChar(label, OrderLabelField.Width);
}

void WriteColumnHeaderLine(OutputTextFile& report) {
  report.WriteText(ColumnHeader);
  report.WriteLineEnd();
}

void WriteRow(OutputTextFile& report, const Job& job) {
  report.WriteChar(job.Label, Row(RowField::Label).Width);
  report.WriteInteger(job.ProcessingTime, Row(RowField::ProcessingTime).Width);
  report.WriteInteger(job.DueDate, Row(RowField::DueDate).Width);
  const FieldFormat& ratio = Row(RowField::CriticalRatio);
  report.WriteFixed(job.CriticalRatio, ratio.Width, ratio.Decimals);
  report.WriteInteger(job.Completion, Row(RowField::Completion).Width);
  report.WriteInteger(job.Tardiness, Row(RowField::Tardiness).Width);
  report.WriteInteger(job.SquaredTardiness, Row(RowField::SquaredTardiness).Width);
  report.WriteLineEnd();
}

void WriteLastLine(OutputTextFile& report, double mean, double rms) {
  report.WriteText(MeanTitle);
  report.WriteFixed(mean, LastLineValueField.Width, LastLineValueField.Decimals);
  report.WriteText(RmsTitle);
  report.WriteFixed(rms, LastLineValueField.Width, LastLineValueField.Decimals);
  report.WriteLineEnd();
}

void WriteSummaryLine(OutputTextFile& report, std::u16string_view title, double best,
                      std::int32_t sequence) {
  report.WriteText(title);
  report.WriteFixed(best, SummaryValueField.Width, SummaryValueField.Decimals);
  report.WriteText(SummaryBy);
  report.WriteInteger(sequence, SummaryPermutationField.Width);
  report.WriteText(SummaryEnd);
  report.WriteLineEnd();
}

std::size_t FormatRowStart(std::string_view encodedLabel, const Job& job, char* out) {
  char* at = out;
  at += FormatChar(encodedLabel, Row(RowField::Label).Width, at);
  at += FormatInteger(job.ProcessingTime, Row(RowField::ProcessingTime).Width, at);
  at += FormatInteger(job.DueDate, Row(RowField::DueDate).Width, at);
  const FieldFormat& ratio = Row(RowField::CriticalRatio);
  at += FormatFixed(job.CriticalRatio, ratio.Width, ratio.Decimals, at);
  return static_cast<std::size_t>(at - out);
}

std::size_t FormatRowEnd(const Job& placed, char* out) {
  char* at = out;
  at += FormatInteger(placed.Completion, Row(RowField::Completion).Width, at);
  at += FormatInteger(placed.Tardiness, Row(RowField::Tardiness).Width, at);
  at += FormatInteger(placed.SquaredTardiness, Row(RowField::SquaredTardiness).Width, at);
  *at++ = LineEnd[0];
  *at++ = LineEnd[1];
  return static_cast<std::size_t>(at - out);
}

std::size_t FormatLastLineValue(double value, char* out) {
  return FormatFixed(value, LastLineValueField.Width, LastLineValueField.Decimals, out);
}

EncodedBlockTexts::EncodedBlockTexts(const CodePage& codePage)
    : GivenOrderLabel(Encoded(codePage, ordplan::GivenOrderLabel)),
      PermutationLabel(Encoded(codePage, ordplan::PermutationLabel)),
      NumberOpen(Encoded(codePage, ordplan::NumberOpen)),
      NumberClose(Encoded(codePage, ordplan::NumberClose)),
      ColumnHeaderLine(Encoded(codePage, ordplan::ColumnHeader) + std::string(LineEnd)),
      MeanTitle(Encoded(codePage, ordplan::MeanTitle)),
      RmsTitle(Encoded(codePage, ordplan::RmsTitle)),
      BestMeanTitle(Encoded(codePage, ordplan::BestMeanTitle)),
      BestRmsTitle(Encoded(codePage, ordplan::BestRmsTitle)),
      SummaryBy(Encoded(codePage, ordplan::SummaryBy)),
      SummaryEnd(Encoded(codePage, ordplan::SummaryEnd)) {}

std::size_t EncodedBlockTexts::MaxPermutationBlock(int jobs, std::size_t longestRowStart) const {
  const std::size_t n = static_cast<std::size_t>(jobs);
  const std::size_t firstLine = PermutationLabel.size() + NumberOpen.size() +
                                FieldLength(BlockNumberField, MaxInt32Text) + NumberClose.size() +
                                n * FieldLength(OrderLabelField, 1) + LineEnd.size();
  const std::size_t rows = n * (longestRowStart + MaxRowEndText);
  const std::size_t lastLine = MeanTitle.size() + MaxLastLineValueField + RmsTitle.size() +
                               MaxLastLineValueField + LineEnd.size();
  return firstLine + ColumnHeaderLine.size() + rows + lastLine;
}

}  // namespace ordplan
