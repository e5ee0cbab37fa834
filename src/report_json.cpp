#include "report_json.h"

#include <utility>

#include "fields.h"
#include "view_text.h"

namespace ordplan {

namespace {

// An object or array written member by member, with commas between.
class JsonWriter {
 public:
  void Open(char bracket) {
    Separate();
    text_ += bracket;
    first_ = true;
  }
  void Close(char bracket) {
    text_ += bracket;
    first_ = false;
  }
  void Key(std::string_view key) {
    Separate();
    text_ += JsonString(key) + ":";
    first_ = true;  // the value follows without a comma
  }
  void Value(const std::string& raw) {
    Separate();
    text_ += raw;
  }
  std::string Text() const { return text_ + "\n"; }

 private:
  void Separate() {
    if (!first_) text_ += ",";
    first_ = false;
  }
  std::string text_;
  bool first_ = true;
};

std::string Number(std::int64_t value) { return std::to_string(value); }
std::string Number(const UInt128& value) { return Digits(value); }
std::string Bool(bool value) { return value ? "true" : "false"; }

void Line(JsonWriter& json, const char* key, const std::optional<ReportLine>& line) {
  json.Key(key);
  if (!line) {
    json.Value("null");
    return;
  }
  json.Open('{');
  json.Key("line");
  json.Value(Number(line->Line));
  json.Key("what");
  json.Value(JsonString(line->What));
  json.Close('}');
}

std::u16string Labels(const std::vector<Job>& jobs, const std::vector<int>& order) {
  std::u16string labels;
  for (const int position : order) labels += jobs[static_cast<std::size_t>(position)].Label;
  return labels;
}

void Order(JsonWriter& json, const ReportView& view, const MarkedOrder& marked) {
  const std::vector<Job>& jobs = view.Contents.Jobs;
  const Standing& place = marked.Place;
  const Schedule& plan = marked.Plan;
  json.Open('{');
  json.Key("order");
  json.Value(JsonString(Labels(jobs, place.Order)));
  json.Key("positions");
  json.Open('[');
  for (const int position : place.Order) json.Value(Number(position + 1));
  json.Close(']');
  const std::pair<const char*, std::string> members[] = {
      {"permutation", Number(place.Permutation)},
      {"read", Bool(marked.Read)},
      {"total_tardiness", Number(place.Totals.Tardiness)},
      {"total_squared_tardiness", Number(place.Totals.SquaredTardiness)},
      {"mean", MeanText(place.Totals.Tardiness, jobs.size())},
      {"rms", RmsText(place.Totals.SquaredTardiness, jobs.size())},
  };
  for (const auto& [key, value] : members) {
    json.Key(key);
    json.Value(value);
  }
  const bool rmsBest = marked.Key == "best_rms";
  const bool meanBest = marked.Key == "best_mean";
  const std::pair<const char*, std::string> counts[] = {
      {"better_mean", marked.Ranked || meanBest ? Number(place.BetterMean) : "null"},
      {"equal_mean", marked.Ranked || meanBest ? Number(place.EqualMean) : "null"},
      {"better_rms", marked.Ranked || rmsBest ? Number(place.BetterRms) : "null"},
      {"equal_rms", marked.Ranked || rmsBest ? Number(place.EqualRms) : "null"},
      {"late_jobs", Number(plan.LateJobs)},
      {"max_tardiness", Number(plan.MaxTardiness)},
      {"mean_flow_time", Quotient(plan.TotalCompletion, static_cast<std::int64_t>(jobs.size()), 3)},
  };
  for (const auto& [key, value] : counts) {
    json.Key(key);
    json.Value(value);
  }
  json.Close('}');
}

void BestOf(JsonWriter& json, const char* key, const Best& best) {
  json.Key(key);
  if (best.Count == 0) {
    json.Value("null");
    return;
  }
  json.Open('{');
  json.Key("total");
  json.Value(Number(best.Total));
  json.Key("count");
  json.Value(Number(best.Count));
  json.Key("first");
  json.Value(Number(best.First.front()));
  json.Key("first_orders");
  json.Open('[');
  for (const std::int64_t number : best.First) json.Value(Number(number));
  json.Close(']');
  json.Close('}');
}

void HistogramOf(JsonWriter& json, const char* key, const Histogram& histogram) {
  json.Key(key);
  json.Open('{');
  json.Key("edges");
  json.Open('[');
  if (!histogram.Counts.empty()) {
    for (std::size_t i = 0; i <= histogram.Counts.size(); ++i) json.Value(histogram.EdgeText(i));
  }
  json.Close(']');
  json.Key("counts");
  json.Open('[');
  for (const std::int64_t count : histogram.Counts) json.Value(Number(count));
  json.Close(']');
  json.Close('}');
}

void Summary(JsonWriter& json, const char* key, const std::optional<SummaryLine>& line) {
  json.Key(key);
  if (!line) {
    json.Value("null");
    return;
  }
  json.Open('{');
  json.Key("value");
  json.Value(JsonString(line->Value));
  json.Key("permutation");
  json.Value(Number(line->Permutation));
  json.Close('}');
}

}  // namespace

std::string ReportJson(const ReportView& view) {
  const ReportContents& contents = view.Contents;
  JsonWriter json;
  json.Open('{');
  json.Key("report");
  json.Value(JsonString(view.ReportName));
  json.Key("job_count");
  json.Value(Number(contents.Count));
  json.Key("jobs");
  json.Open('[');
  for (const Job& job : contents.Jobs) {
    json.Open('{');
    json.Key("label");
    json.Value(JsonString(std::u16string_view(&job.Label, 1)));
    json.Key("processing");
    json.Value(Number(job.ProcessingTime));
    json.Key("due");
    json.Value(Number(job.DueDate));
    json.Key("critical_ratio");
    char ratio[MaxFieldText];
    json.Value(std::string(ratio, FormatFixed(job.CriticalRatio, 0, 3, ratio)));
    json.Close('}');
  }
  json.Close(']');
  const std::pair<const char*, std::string> state[] = {
      {"orders", Number(contents.Orders)},
      {"blocks", Number(contents.Blocks)},
      {"complete", Bool(contents.Complete)},
      {"consistent", Bool(contents.Consistent)},
      {"first_disagreeing_block",
       contents.FirstDisagreeingBlock ? Number(*contents.FirstDisagreeingBlock) : "null"},
      {"disagreeing_blocks", Number(contents.DisagreeingBlocks)},
  };
  for (const auto& [key, value] : state) {
    json.Key(key);
    json.Value(value);
  }
  Line(json, "disagreement", contents.FirstDisagreement);
  Line(json, "damage", contents.Damage);
  Line(json, "cut", contents.CutAt);
  json.Key("summary");
  json.Open('{');
  json.Key("agrees");
  json.Value(Bool(contents.SummaryAgrees));
  Summary(json, "best_mean", contents.BestMeanLine);
  Summary(json, "best_rms", contents.BestRmsLine);
  json.Close('}');

  // The marked orders by their keys in the JSON.
  for (const auto& [key, marked] :
       {std::pair{"given", "given"}, std::pair{"best_mean_order", "best_mean"},
        std::pair{"best_rms_order", "best_rms"}}) {
    const MarkedOrder* order = view.Find(marked);
    json.Key(key);
    if (order == nullptr) {
      json.Value("null");
    } else {
      Order(json, view, *order);
    }
  }
  BestOf(json, "best_mean", view.Figures.BestMean);
  BestOf(json, "best_rms", view.Figures.BestRms);
  json.Key("front");
  json.Open('[');
  for (const FrontPoint& point : view.Figures.Front) {
    json.Open('{');
    json.Key("total_tardiness");
    json.Value(Number(point.Totals.Tardiness));
    json.Key("total_squared_tardiness");
    json.Value(Number(point.Totals.SquaredTardiness));
    json.Key("count");
    json.Value(Number(point.Count));
    json.Key("first");
    json.Value(Number(point.First));
    json.Close('}');
  }
  json.Close(']');
  json.Key("front_cut");
  json.Value(Bool(view.Figures.FrontCut));
  json.Key("rules");
  json.Open('{');
  for (const DispatchRule rule : DispatchRules) {
    const MarkedOrder* marked = view.Find(std::string(RuleName(rule)));
    if (marked == nullptr) continue;
    json.Key(RuleName(rule));
    Order(json, view, *marked);
  }
  json.Close('}');
  json.Key("histograms");
  json.Open('{');
  HistogramOf(json, "mean", view.Figures.Mean);
  HistogramOf(json, "rms", view.Figures.Rms);
  json.Close('}');
  json.Close('}');
  return json.Text();
}

}  // namespace ordplan
