#include "report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "fields.h"
#include "order_numbering.h"
#include "view_text.h"

namespace ordplan {

namespace {

// Colours that readers with the common colour-vision deficiencies tell apart (Okabe and Ito),
// for the marks in the order the page lists them: given, best mean, best RMS, the six rules.
constexpr const char* MarkColours[] = {"#000000", "#009E73", "#009E73", "#0072B2", "#E69F00",
                                       "#CC79A7", "#56B4E9", "#D55E00", "#999933"};
// And their lines' dashes, so that no two marks differ by their colour alone.
constexpr const char* MarkDashes[] = {"none",    "none", "none", "6 3", "2 2",
                                      "8 2 2 2", "4 4",  "1 3",  "10 3"};

constexpr const char* Style = R"(
:root{--ink:#1b1b1b;--muted:#5a5a5a;--rule:#d0d0d0;--bar:#a9b4c0}
*{box-sizing:border-box}
body{font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;color:var(--ink);background:#fff;margin:0 auto;padding:0 14px 40px;max-width:980px}
h1{font-size:1.45em;margin:18px 0 2px}
h2{font-size:1.2em;border-bottom:1px solid var(--rule);padding-bottom:3px;margin:30px 0 10px}
h3{font-size:1.02em;margin:20px 0 4px}
p{margin:6px 0}
.sub{color:var(--muted);margin:0 0 10px}
.mono,td.mono{font-family:ui-monospace,SFMono-Regular,Menlo,Consolas,"Liberation Mono",monospace}
.banner{border:1px solid;border-left-width:6px;border-radius:5px;padding:8px 12px;margin:10px 0}
.ok{background:#eaf6f0;border-color:#009E73}
.warn{background:#fff5e1;border-color:#E69F00}
.bad{background:#fdeceb;border-color:#D55E00}
.note{background:#eef4fa;border-color:#0072B2}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(210px,1fr));gap:10px;margin:12px 0}
.card{border:1px solid var(--rule);border-radius:6px;padding:8px 12px}
.card b{display:block;font-size:1.35em}
.card span{color:var(--muted);font-size:.92em}
.scroll{overflow-x:auto;-webkit-overflow-scrolling:touch}
table{border-collapse:collapse;margin:6px 0}
th,td{padding:3px 9px;border-bottom:1px solid #e4e4e4;text-align:right;vertical-align:top;white-space:nowrap}
th{font-weight:600;border-bottom:1px solid var(--rule)}
th:first-child,td:first-child,td.left,th.left{text-align:left}
figure{margin:10px 0 18px}
figcaption{color:var(--muted);font-size:.92em;margin-top:2px}
svg{display:block;width:100%;height:auto}
svg.key{display:inline-block;width:28px;height:8px;vertical-align:middle}
svg text{font-family:system-ui,-apple-system,"Segoe UI",Roboto,Arial,sans-serif;fill:#1b1b1b}
.legend{display:flex;flex-wrap:wrap;gap:4px 16px;margin:6px 0;font-size:.92em}
.swatch{display:inline-block;width:14px;height:11px;vertical-align:-1px;margin-right:5px;border:1px solid #666}
.foot{color:var(--muted);font-size:.88em;margin-top:34px;border-top:1px solid var(--rule);padding-top:6px}
@media (max-width:600px){body{font-size:14px;padding:0 8px 30px}th,td{padding:2px 5px}.card b{font-size:1.2em}}
@media print{body{max-width:none;font-size:10pt;padding:0}h2{break-after:avoid}figure,.card,table,.banner{break-inside:avoid}.scroll{overflow:visible}}
@page{margin:14mm}
)";

// The page's text, element by element.
class Page {
 public:
  Page& Raw(std::string_view text) {
    text_ += text;
    return *this;
  }
  Page& Text(std::string_view utf8) {
    text_ += Escaped(utf8);
    return *this;
  }
  Page& Open(std::string_view tag, std::string_view attributes = "") {
    text_ += "<";
    text_ += tag;
    if (!attributes.empty()) text_ += " " + std::string(attributes);
    text_ += ">";
    return *this;
  }
  Page& Close(std::string_view tag) {
    text_ += "</" + std::string(tag) + ">";
    return *this;
  }
  // An element holding text.
  Page& Element(std::string_view tag, std::string_view utf8, std::string_view attributes = "") {
    return Open(tag, attributes).Text(utf8).Close(tag);
  }
  const std::string& Result() const { return text_; }

 private:
  std::string text_;
};

std::string Attribute(std::string_view name, std::string_view value) {
  return std::string(name) + "=\"" + Escaped(value) + "\"";
}

std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Block(std::int64_t number) { return "P[" + std::to_string(number) + "]"; }

// "1 order", "3,628,800 orders".
std::string Orders(std::int64_t count) {
  return Grouped(count) + (count == 1 ? " order" : " orders");
}

std::string OrderText(const ReportView& view, const std::vector<int>& order) {
  return OrderLabels(view.Contents.Jobs, order);
}

// The rank of a total among the orders read: one more than the orders strictly better.
std::string Rank(std::int64_t better) { return Grouped(better + 1); }

// "rank 5 of 720, top 1.2%": the orders strictly better plus one, and the share of orders
// that are at least as good (the order itself among them when read).
std::string StandingText(std::int64_t better, std::int64_t equal, std::int64_t orders) {
  return "rank " + Rank(better) + " of " + Grouped(orders) + ", top " +
         Percent(better + std::max<std::int64_t>(equal, 1), orders);
}

struct Mark {
  const MarkedOrder* Order = nullptr;
  std::string Name;
  std::int64_t Permutation = 0;
  std::string Rank;  // empty where not known
  double Value = 0;
  UInt128 Total;
  const char* Colour = "#000";
  const char* Dashes = "none";
};

// The marks of one kind (mean or RMS) on a histogram.
std::vector<Mark> MarksOf(const ReportView& view, bool rms) {
  std::vector<Mark> marks;
  const double n = static_cast<double>(view.JobCount());
  for (std::size_t i = 0; i < view.Marked.size(); ++i) {
    const MarkedOrder& marked = view.Marked[i];
    if (marked.Key == (rms ? "best_mean" : "best_rms")) continue;
    Mark mark;
    mark.Order = &marked;
    mark.Name = marked.Name;
    mark.Permutation = marked.Place.Permutation;
    mark.Colour = MarkColours[std::min<std::size_t>(i, std::size(MarkColours) - 1)];
    mark.Dashes = MarkDashes[std::min<std::size_t>(i, std::size(MarkDashes) - 1)];
    if (rms) {
      mark.Total = marked.Place.Totals.SquaredTardiness;
      mark.Value = std::sqrt(
          (static_cast<double>(mark.Total.High) * 0x1p64 + static_cast<double>(mark.Total.Low)) /
          n);
      mark.Rank = Rank(marked.Place.BetterRms);
    } else {
      mark.Total = UInt128(static_cast<std::uint64_t>(marked.Place.Totals.Tardiness));
      mark.Value = static_cast<double>(marked.Place.Totals.Tardiness) / n;
      mark.Rank = Rank(marked.Place.BetterMean);
    }
    marks.push_back(mark);
  }
  return marks;
}

// A histogram of the orders read with the marks over it.
void HistogramChart(Page& page, const Histogram& histogram, const std::vector<Mark>& marks,
                    const std::string& title) {
  const std::size_t bins = histogram.Counts.size();
  if (bins == 0) {
    page.Element("p", "No orders read: nothing to count.");
    return;
  }
  // Groups of marks at the same value, each with its label on a level of its own where labels
  // would overlap.
  struct Group {
    double X = 0;
    std::vector<const Mark*> Marks;
    std::string Label;
    int Level = 0;
  };
  constexpr double Left = 56, Right = 632, Width = 640, PlotHeight = 170, CharWidth = 6.4;
  const double low = histogram.EdgeValue(0), high = histogram.EdgeValue(bins);
  const auto xOf = [&](double value) {
    return Left + (Right - Left) * std::clamp((value - low) / (high - low), 0.0, 1.0);
  };
  std::vector<Group> groups;
  std::vector<const Mark*> sorted;
  for (const Mark& mark : marks) sorted.push_back(&mark);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Mark* a, const Mark* b) { return a->Total < b->Total; });
  for (const Mark* mark : sorted) {
    if (groups.empty() || groups.back().Marks.front()->Total != mark->Total) {
      groups.push_back(Group{xOf(mark->Value), {}, "", 0});
    }
    groups.back().Marks.push_back(mark);
  }
  std::vector<double> levelEnds;  // where the last label of each level ends
  for (Group& group : groups) {
    std::string names;
    std::string numbers;
    for (const Mark* mark : group.Marks) {
      names += (names.empty() ? "" : ", ") + mark->Name;
      if (numbers.find(Block(mark->Permutation)) == std::string::npos) {
        numbers += (numbers.empty() ? "" : ", ") + Block(mark->Permutation);
      }
    }
    group.Label = names + ": " + numbers + ", rank " + group.Marks.front()->Rank;
    const double width = static_cast<double>(group.Label.size()) * CharWidth;
    const bool toLeft = group.X + width > Width - 4;
    const double start = toLeft ? group.X - width : group.X;
    std::size_t level = 0;
    while (level < levelEnds.size() && levelEnds[level] > start - 6) ++level;
    if (level == levelEnds.size()) levelEnds.push_back(0);
    levelEnds[level] = start + width;
    group.Level = static_cast<int>(level);
  }
  const double top = 14 + 15 * static_cast<double>(levelEnds.size());
  const double bottom = top + PlotHeight;
  const double height = bottom + 44;

  std::int64_t most = 1;
  for (const std::int64_t count : histogram.Counts) most = std::max(most, count);
  page.Open("figure").Open("svg", "xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 " +
                                      Coordinate(height) + "\" role=\"img\" " +
                                      Attribute("aria-label", title));
  page.Element("title", title);
  // Axes and the largest count.
  page.Raw("<line x1=\"" + Coordinate(Left) + "\" y1=\"" + Coordinate(bottom) + "\" x2=\"" +
           Coordinate(Right) + "\" y2=\"" + Coordinate(bottom) + "\" stroke=\"#444\"/>");
  page.Raw("<line x1=\"" + Coordinate(Left) + "\" y1=\"" + Coordinate(top) + "\" x2=\"" +
           Coordinate(Left) + "\" y2=\"" + Coordinate(bottom) + "\" stroke=\"#444\"/>");
  page.Open("text", "x=\"" + Coordinate(Left - 4) + "\" y=\"" + Coordinate(top + 4) +
                        "\" font-size=\"11\" text-anchor=\"end\"")
      .Text(Grouped(most))
      .Close("text");
  page.Open("text", "x=\"" + Coordinate(Left - 4) + "\" y=\"" + Coordinate(bottom) +
                        "\" font-size=\"11\" text-anchor=\"end\"")
      .Text("0")
      .Close("text");
  // The bars, each with its range and count as its title.
  const double barWidth = (Right - Left) / static_cast<double>(bins);
  for (std::size_t i = 0; i < bins; ++i) {
    const double h =
        PlotHeight * static_cast<double>(histogram.Counts[i]) / static_cast<double>(most);
    const double shown = histogram.Counts[i] > 0 ? std::max(h, 1.5) : 0;
    page.Open("rect", "x=\"" + Coordinate(Left + barWidth * static_cast<double>(i) + 0.5) +
                          "\" y=\"" + Coordinate(bottom - shown) + "\" width=\"" +
                          Coordinate(std::max(barWidth - 1, 0.5)) + "\" height=\"" +
                          Coordinate(shown) + "\" fill=\"#a9b4c0\"");
    page.Element("title", histogram.EdgeText(i) + " to " + histogram.EdgeText(i + 1) + ": " +
                              Grouped(histogram.Counts[i]) + " orders");
    page.Close("rect");
  }
  // The edges, as many as fit.
  const std::size_t longest =
      std::max(histogram.EdgeText(0).size(), histogram.EdgeText(bins).size());
  const std::size_t every = std::max<std::size_t>(
      1, static_cast<std::size_t>(
             std::ceil((static_cast<double>(longest) * CharWidth + 8) / barWidth)));
  for (std::size_t i = 0; i <= bins; i += every) {
    page.Open("text", "x=\"" + Coordinate(Left + barWidth * static_cast<double>(i)) + "\" y=\"" +
                          Coordinate(bottom + 15) + "\" font-size=\"11\" text-anchor=\"middle\"")
        .Text(histogram.EdgeText(i))
        .Close("text");
  }
  page.Open("text", "x=\"" + Coordinate((Left + Right) / 2) + "\" y=\"" + Coordinate(bottom + 36) +
                        "\" font-size=\"12\" text-anchor=\"middle\"")
      .Text(title)
      .Close("text");
  // The marks.
  for (const Group& group : groups) {
    const Mark& first = *group.Marks.front();
    const double labelY = 14 + 15 * static_cast<double>(group.Level);
    page.Raw("<line x1=\"" + Coordinate(group.X) + "\" y1=\"" + Coordinate(labelY + 3) +
             "\" x2=\"" + Coordinate(group.X) + "\" y2=\"" + Coordinate(bottom) + "\" stroke=\"" +
             first.Colour + "\" stroke-width=\"2\" stroke-dasharray=\"" + first.Dashes + "\"/>");
    const double width = static_cast<double>(group.Label.size()) * CharWidth;
    const bool toLeft = group.X + width > Width - 4;
    page.Open("text", "x=\"" + Coordinate(toLeft ? group.X - 3 : group.X + 3) + "\" y=\"" +
                          Coordinate(labelY) + "\" font-size=\"11\"" +
                          (toLeft ? " text-anchor=\"end\"" : ""))
        .Text(group.Label)
        .Close("text");
  }
  page.Close("svg");
  page.Close("figure");
}

// The table of a histogram's marks: what each order is, its block, value and rank.
void MarkTable(Page& page, const ReportView& view, const std::vector<Mark>& marks, bool rms) {
  page.Open("div", "class=\"scroll\"").Open("table");
  page.Raw("<tr><th class=\"left\">Mark</th><th class=\"left\">Order</th><th>Block</th><th>");
  page.Text(rms ? "RMS tardiness" : "Mean tardiness").Raw("</th><th>Rank</th></tr>");
  for (const Mark& mark : marks) {
    const MarkedOrder* marked = mark.Order;
    page.Open("tr");
    page.Open("td")
        .Raw(
            "<svg class=\"key\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 28 8\">"
            "<line x1=\"0\" y1=\"4\" x2=\"28\" y2=\"4\" stroke-width=\"2\" stroke=\"" +
            std::string(mark.Colour) + "\" stroke-dasharray=\"" + mark.Dashes + "\"/></svg> ")
        .Text(mark.Name)
        .Close("td");
    page.Element("td", OrderText(view, marked->Place.Order), "class=\"mono left\"");
    page.Element("td", Block(mark.Permutation));
    page.Element("td", rms ? RmsText(marked->Place.Totals.SquaredTardiness, view.JobCount())
                           : MeanText(marked->Place.Totals.Tardiness, view.JobCount()));
    page.Element("td", mark.Rank);
    page.Close("tr");
  }
  page.Close("table").Close("div");
}

// The state of the report, in banners: what the figures cover.
void Banners(Page& page, const ReportView& view) {
  const ReportContents& contents = view.Contents;
  const auto banner = [&](const char* kind, const std::string& text) {
    page.Element("p", text, std::string("class=\"banner ") + kind + "\"");
  };
  if (contents.Jobs.empty()) {
    banner("warn", "The job list had no jobs (job count " + std::to_string(contents.Count) +
                       "): ordplan searched no order, and there is nothing to draw.");
  }
  if (contents.Complete && contents.Consistent && contents.SummaryAgrees && !contents.Damage &&
      !contents.Jobs.empty()) {
    banner("ok", "Complete and consistent: all " + Grouped(contents.Orders) +
                     " orders are in the report, each block is the one ordplan writes for its "
                     "order, and the two summary lines agree with the blocks.");
  }
  if (!contents.Jobs.empty() && contents.Blocks < contents.Orders) {
    std::string where = contents.Damage ? " Line " + Grouped(contents.Damage->Line) + ": " +
                                              contents.Damage->What + "; reading stopped there."
                        : contents.CutAt ? " It ends at line " + Grouped(contents.CutAt->Line) +
                                               " (" + contents.CutAt->What + ")."
                                         : "";
    banner("warn", "This report is cut short: it holds " + Grouped(contents.Blocks) + " of the " +
                       Grouped(contents.Orders) + " permutation blocks whole." + where +
                       " Every figure below covers those " + Grouped(contents.Blocks) +
                       " orders only.");
  } else if (contents.Damage) {
    banner("warn", "Line " + Grouped(contents.Damage->Line) + ": " + contents.Damage->What + ".");
  } else if (!contents.Jobs.empty() && !contents.Complete) {
    banner("warn",
           "The report's summary lines are missing or cut short" +
               (contents.CutAt ? " (line " + Grouped(contents.CutAt->Line) + ")" : std::string()) +
               ": ordplan's run did not finish, or the copy is cut. All " +
               Grouped(contents.Orders) + " blocks are there.");
  }
  if (!contents.Consistent) {
    banner("bad", "Not consistent: block " + Block(*contents.FirstDisagreeingBlock) + " (line " +
                      Grouped(contents.FirstDisagreement->Line) +
                      ") is not the block ordplan writes for its order" +
                      (contents.DisagreeingBlocks > 1
                           ? "; " + Grouped(contents.DisagreeingBlocks) + " blocks disagree in all"
                           : std::string()) +
                      ". The figures below are computed from the jobs in the given order's "
                      "block, not from the other blocks' own numbers.");
  }
  if (contents.Complete && !contents.SummaryAgrees) {
    banner("bad", "The report's summary lines are not what ordplan writes for these jobs.");
  }
  // Where no order's value falls below 30000, ordplan's starting best, its summary names
  // permutation 0 and 30000.000, not the smallest value. (Only there can the summary differ
  // from the exact first minimum: a value below 30000 comes from totals below 10^10, whose
  // doubles tell every two totals apart; totals past 2^53 give values far above it.)
  const ReportFigures& figures = view.Figures;
  const std::size_t n = view.JobCount();
  for (const bool rms : {false, true}) {
    const std::optional<SummaryLine>& line = rms ? contents.BestRmsLine : contents.BestMeanLine;
    const Best& best = rms ? figures.BestRms : figures.BestMean;
    if (!contents.SummaryAgrees || !line || best.Count == 0 || line->Permutation != 0) continue;
    const std::string kind = rms ? "RMS tardiness" : "mean tardiness";
    const std::string value =
        rms ? RmsText(best.Total, n) : MeanText(static_cast<std::int64_t>(best.Total.Low), n);
    banner("note", "No order's " + kind +
                       " is below 30000, the value ordplan's search starts "
                       "from, so the report's summary line names permutation 0 and 30000.000, as "
                       "ordplan always does then: no fault. The smallest " +
                       kind + ", " + value + ", is first reached by " + Block(best.First.front()) +
                       ".");
  }
}

// The common time axis of the Gantt charts, and whether they can be drawn to scale.
struct TimeScale {
  bool ToScale = true;
  std::string Why;
  std::int64_t Low = 0;
  std::int64_t High = 0;
};

TimeScale ScaleOf(const ReportView& view) {
  TimeScale scale;
  for (const Job& job : view.Contents.Jobs) {
    if (job.ProcessingTime < 0) {
      scale.ToScale = false;
      scale.Why = "a processing time is negative (" + std::to_string(job.ProcessingTime) +
                  "): ordplan accepts it, but a job cannot run backwards in time, so no chart "
                  "can show the schedules to scale.";
    }
    scale.Low = std::min<std::int64_t>(scale.Low, job.DueDate);
    scale.High = std::max<std::int64_t>(scale.High, job.DueDate);
  }
  for (const MarkedOrder& marked : view.Marked) {
    for (const std::int64_t completion : marked.Plan.Completion)
      scale.High = std::max(scale.High, completion);
  }
  if (scale.High == scale.Low) scale.High = scale.Low + 1;
  return scale;
}

// A step for the time axis: 1, 2 or 5 times a power of ten, at most 10 ticks.
std::int64_t TickStep(std::int64_t span) {
  for (std::int64_t power = 1;; power *= 10) {
    for (const std::int64_t factor : {1, 2, 5}) {
      if (span / (power * factor) <= 10) return power * factor;
    }
  }
}

void GanttChart(Page& page, const ReportView& view, const MarkedOrder& marked,
                const TimeScale& scale) {
  constexpr double Left = 10, Right = 630, TrackTop = 40, TrackHeight = 30;
  const double span = static_cast<double>(scale.High - scale.Low);
  const auto xOf = [&](std::int64_t time) {
    return Left + (Right - Left) * static_cast<double>(time - scale.Low) / span;
  };
  const std::vector<Job>& jobs = view.Contents.Jobs;
  const Schedule& plan = marked.Plan;
  const std::string title = marked.Name + ": " + Block(marked.Place.Permutation) + " " +
                            OrderText(view, marked.Place.Order);
  page.Open("svg", "xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 112\" role=\"img\" " +
                       Attribute("aria-label", "Gantt chart of " + title));
  page.Element("title", "Gantt chart of " + title);
  page.Raw(
      "<defs><pattern id=\"late\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
      "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#f2b8a0\"/>"
      "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#D55E00\" stroke-width=\"3\"/>"
      "</pattern></defs>");
  // Due dates: a tick below the track's top for each job, its label above.
  std::vector<double> labelEnds(3, -100);
  for (std::size_t p = 0; p < plan.Order.size(); ++p) {
    const Job& job = jobs[static_cast<std::size_t>(plan.Order[p])];
    const double x = xOf(job.DueDate);
    std::size_t level = 0;
    while (level + 1 < labelEnds.size() && labelEnds[level] > x - 8) ++level;
    labelEnds[level] = x + 8;
    const double y = 12 + 9 * static_cast<double>(level);
    page.Open("text", "x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) +
                          "\" font-size=\"10\" text-anchor=\"middle\"")
        .Text(VisibleLabel(job.Label))
        .Close("text");
    page.Raw("<path d=\"M" + Coordinate(x - 4) + " " + Coordinate(TrackTop - 7) + " L" +
             Coordinate(x + 4) + " " + Coordinate(TrackTop - 7) + " L" + Coordinate(x) + " " +
             Coordinate(TrackTop - 1) + " Z\" fill=\"#0072B2\"><title>" +
             Escaped("Job " + VisibleLabel(job.Label) + " due at " + std::to_string(job.DueDate)) +
             "</title></path>");
  }
  // The jobs back to back, the part after the due date shaded.
  for (std::size_t p = 0; p < plan.Order.size(); ++p) {
    const Job& job = jobs[static_cast<std::size_t>(plan.Order[p])];
    const double x0 = xOf(plan.Start[p]), x1 = xOf(plan.Completion[p]);
    const std::string about =
        "Job " + VisibleLabel(job.Label) + ": " + std::to_string(plan.Start[p]) + " to " +
        std::to_string(plan.Completion[p]) + ", due " + std::to_string(job.DueDate) +
        (plan.Tardiness[p] > 0 ? ", late by " + std::to_string(plan.Tardiness[p]) : ", on time");
    page.Open("g").Element("title", about);
    page.Raw("<rect x=\"" + Coordinate(x0) + "\" y=\"" + Coordinate(TrackTop) + "\" width=\"" +
             Coordinate(std::max(x1 - x0, 0.5)) + "\" height=\"" + Coordinate(TrackHeight) +
             "\" fill=\"#d7e6f3\" stroke=\"#35617f\" stroke-width=\"1\"/>");
    if (plan.Tardiness[p] > 0) {
      const double late = xOf(std::max(plan.Start[p], static_cast<std::int64_t>(job.DueDate)));
      page.Raw("<rect x=\"" + Coordinate(late) + "\" y=\"" + Coordinate(TrackTop) + "\" width=\"" +
               Coordinate(std::max(x1 - late, 0.5)) + "\" height=\"" + Coordinate(TrackHeight) +
               "\" fill=\"url(#late)\" stroke=\"#D55E00\" stroke-width=\"1\"/>");
    }
    if (x1 - x0 >= 12) {
      page.Open("text", "x=\"" + Coordinate((x0 + x1) / 2) + "\" y=\"" +
                            Coordinate(TrackTop + TrackHeight / 2 + 4) +
                            "\" font-size=\"12\" font-weight=\"600\" text-anchor=\"middle\"")
          .Text(VisibleLabel(job.Label))
          .Close("text");
    }
    page.Close("g");
  }
  // The time axis.
  const double axis = TrackTop + TrackHeight + 8;
  page.Raw("<line x1=\"" + Coordinate(Left) + "\" y1=\"" + Coordinate(axis) + "\" x2=\"" +
           Coordinate(Right) + "\" y2=\"" + Coordinate(axis) + "\" stroke=\"#444\"/>");
  const std::int64_t step = TickStep(scale.High - scale.Low);
  std::int64_t tick =
      scale.Low >= 0 ? (scale.Low + step - 1) / step * step : -(-scale.Low / step * step);
  for (; tick <= scale.High; tick += step) {
    const double x = xOf(tick);
    page.Raw("<line x1=\"" + Coordinate(x) + "\" y1=\"" + Coordinate(axis) + "\" x2=\"" +
             Coordinate(x) + "\" y2=\"" + Coordinate(axis + 4) + "\" stroke=\"#444\"/>");
    page.Open("text", "x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(axis + 16) +
                          "\" font-size=\"10\" text-anchor=\"middle\"")
        .Text(std::to_string(tick))
        .Close("text");
  }
  page.Open("text", "x=\"" + Coordinate(Right) + "\" y=\"" + Coordinate(axis + 30) +
                        "\" font-size=\"10\" text-anchor=\"end\"")
      .Text("time")
      .Close("text");
  page.Close("svg");
}

// The facts of a marked order's schedule.
std::string Facts(const ReportView& view, const MarkedOrder& marked) {
  const std::size_t n = view.JobCount();
  const Standing& place = marked.Place;
  const std::int64_t orders = view.Figures.Orders;
  std::string mean = "mean tardiness " + MeanText(place.Totals.Tardiness, n);
  std::string rms = "RMS tardiness " + RmsText(place.Totals.SquaredTardiness, n);
  if (orders > 0 && (marked.Ranked || marked.Key == "best_mean"))
    mean += " (rank " + Rank(place.BetterMean) + ")";
  if (orders > 0 && (marked.Ranked || marked.Key == "best_rms"))
    rms += " (rank " + Rank(place.BetterRms) + ")";
  return mean + ", " + rms + "; late jobs " + std::to_string(marked.Plan.LateJobs) +
         ", maximum tardiness " + Grouped(marked.Plan.MaxTardiness) + ", mean flow time " +
         Quotient(marked.Plan.TotalCompletion, static_cast<std::int64_t>(n), 3) +
         (marked.Read ? "" : "; its block is not among those read");
}

void JobsSection(Page& page, const ReportView& view) {
  page.Element("h2", "The jobs");
  page.Open("div", "class=\"scroll\"").Open("table");
  page.Raw(
      "<tr><th class=\"left\">Position</th><th class=\"left\">Label</th><th>Processing time</th>"
      "<th>Due date</th><th>Critical ratio</th></tr>");
  for (std::size_t k = 0; k < view.Contents.Jobs.size(); ++k) {
    const Job& job = view.Contents.Jobs[k];
    char ratio[MaxFieldText];
    page.Open("tr");
    page.Element("td", std::to_string(k + 1));
    page.Element("td", VisibleLabel(job.Label), "class=\"mono left\"");
    page.Element("td", Grouped(job.ProcessingTime));
    page.Element("td", Grouped(job.DueDate));
    page.Element("td", std::string(ratio, FormatFixed(job.CriticalRatio, 0, 3, ratio)));
    page.Close("tr");
  }
  page.Close("table").Close("div");
  page.Element("p",
               "The critical ratio is the due date divided by the processing time, as the "
               "report prints it (column CR).");
}

void GivenSection(Page& page, const ReportView& view) {
  const MarkedOrder* given = view.Find("given");
  const std::int64_t orders = view.Figures.Orders;
  page.Element("h2", "The given order");
  page.Open("p")
      .Text("The jobs in the order of the job list, " + Block(given->Place.Permutation) + ": ")
      .Element("span", OrderText(view, given->Place.Order), "class=\"mono\"")
      .Text(".")
      .Close("p");
  if (orders == 0) {
    page.Element("p", "No permutation block was read: there is nothing to compare it with.");
    return;
  }
  page.Open("div", "class=\"scroll\"").Open("table");
  page.Raw(
      "<tr><th class=\"left\"></th><th>Value</th><th>Total</th><th>Orders strictly better</th>"
      "<th>Orders equal</th><th>Rank</th><th>At least as good</th></tr>");
  const Standing& place = given->Place;
  const std::size_t n = view.JobCount();
  const auto row = [&](const char* name, const std::string& value, const std::string& total,
                       std::int64_t better, std::int64_t equal) {
    page.Open("tr");
    page.Element("td", name);
    page.Element("td", value);
    page.Element("td", total);
    page.Element("td", Grouped(better));
    page.Element("td", Grouped(equal));
    page.Element("td", Rank(better) + " of " + Grouped(orders));
    page.Element("td", Percent(better + std::max<std::int64_t>(equal, 1), orders));
    page.Close("tr");
  };
  row("Mean tardiness", MeanText(place.Totals.Tardiness, n), Grouped(place.Totals.Tardiness),
      place.BetterMean, place.EqualMean);
  row("RMS tardiness", RmsText(place.Totals.SquaredTardiness, n),
      Grouped(place.Totals.SquaredTardiness), place.BetterRms, place.EqualRms);
  page.Close("table").Close("div");
  page.Element("p",
               "Totals are the exact sums of the jobs' tardiness and of its squares; orders "
               "are compared by them. Equal orders include the given order itself; \"at "
               "least as good\" is the share of the " +
                   Grouped(orders) + " orders read that are better or equal.");
}

void HistogramSection(Page& page, const ReportView& view) {
  page.Element("h2", "How the orders spread");
  if (view.Figures.Orders == 0) {
    page.Element("p", "No permutation block was read: there is nothing to count.");
    return;
  }
  page.Element("p",
               "Each bar counts the orders read whose value lies in its range (the lower "
               "edge included); hover or tap a bar for its count. The lines mark the given "
               "order, the first best order and the orders of the dispatch rules, with "
               "their block numbers and ranks.");
  for (const bool rms : {false, true}) {
    const std::vector<Mark> marks = MarksOf(view, rms);
    page.Element("h3", rms ? "Root-mean-square tardiness" : "Mean tardiness");
    HistogramChart(page, rms ? view.Figures.Rms : view.Figures.Mean, marks,
                   rms ? "RMS tardiness of the orders" : "Mean tardiness of the orders");
    MarkTable(page, view, marks, rms);
  }
}

void OptimalSection(Page& page, const ReportView& view) {
  const ReportFigures& figures = view.Figures;
  page.Element("h2", "The optimal orders");
  if (figures.Orders == 0) {
    page.Element("p", "No permutation block was read.");
    return;
  }
  const std::size_t n = view.JobCount();
  for (const bool rms : {false, true}) {
    const Best& best = rms ? figures.BestRms : figures.BestMean;
    const std::string value =
        rms ? RmsText(best.Total, n) : MeanText(static_cast<std::int64_t>(best.Total.Low), n);
    page.Open("p").Text(Grouped(best.Count) +
                        (best.Count == 1 ? " order reaches" : " orders reach") + " the smallest " +
                        (rms ? "RMS" : "mean") + " tardiness, " + value + " (total " +
                        Grouped(best.Total) + "): ");
    for (std::size_t i = 0; i < best.First.size(); ++i) {
      std::vector<int> order(n);
      OrderOfNumber(best.First[i], order);
      page.Text(std::string(i > 0 ? ", " : "") + Block(best.First[i]) + " ")
          .Element("span", OrderText(view, order), "class=\"mono\"");
    }
    page.Text(best.Count > static_cast<std::int64_t>(best.First.size()) ? ", ..." : ".").Close("p");
  }
  page.Element("h3", "The trade-off front");
  page.Element("p",
               "The orders that no other order beats in both mean and RMS tardiness, by "
               "increasing mean tardiness" +
                   std::string(figures.FrontCut ? " (the front has more points than kept: "
                                                  "only the first are shown)"
                                                : "") +
                   ".");
  constexpr std::size_t MaxShown = 40;
  page.Open("div", "class=\"scroll\"").Open("table");
  page.Raw(
      "<tr><th>Mean tardiness</th><th>RMS tardiness</th><th>Total</th><th>Total of squares</th>"
      "<th>Orders</th><th>First</th><th class=\"left\">Its order</th></tr>");
  for (std::size_t i = 0; i < std::min(MaxShown, figures.Front.size()); ++i) {
    const FrontPoint& point = figures.Front[i];
    std::vector<int> order(n);
    OrderOfNumber(point.First, order);
    page.Open("tr");
    page.Element("td", MeanText(point.Totals.Tardiness, n));
    page.Element("td", RmsText(point.Totals.SquaredTardiness, n));
    page.Element("td", Grouped(point.Totals.Tardiness));
    page.Element("td", Grouped(point.Totals.SquaredTardiness));
    page.Element("td", Grouped(point.Count));
    page.Element("td", Block(point.First));
    page.Element("td", OrderText(view, order), "class=\"mono left\"");
    page.Close("tr");
  }
  page.Close("table").Close("div");
  if (figures.Front.size() > MaxShown) {
    page.Element("p", "... and " +
                          Grouped(static_cast<std::int64_t>(figures.Front.size() - MaxShown)) +
                          " more points (all of them in ordplan-view --json).");
  }
}

void ScheduleSection(Page& page, const ReportView& view) {
  page.Element("h2", "Schedules");
  const TimeScale scale = ScaleOf(view);
  if (!scale.ToScale) {
    page.Element("p", "No Gantt chart: " + scale.Why, "class=\"banner warn\"");
  } else {
    page.Element("p",
                 "Each order's jobs run back to back from time 0, all charts on the same "
                 "time scale; the triangles mark the due dates.");
    page.Raw(
        "<div class=\"legend\"><span><span class=\"swatch\" style=\"background:#d7e6f3\"></span>"
        "a job on time</span><span><span class=\"swatch\" style=\"background:#f2b8a0;"
        "border-color:#D55E00\"></span>its part after its due date (late)</span><span>"
        "<span class=\"swatch\" style=\"background:#0072B2\"></span>due date</span></div>");
  }
  for (const MarkedOrder& marked : view.Marked) {
    page.Open("h3")
        .Text(marked.Name + " \u2014 " + marked.Description + ": " +
              Block(marked.Place.Permutation) + " ")
        .Element("span", OrderText(view, marked.Place.Order), "class=\"mono\"")
        .Close("h3");
    page.Element("p", Facts(view, marked));
    if (scale.ToScale) {
      page.Open("figure");
      GanttChart(page, view, marked, scale);
      page.Close("figure");
    }
  }
}

void ReportSection(Page& page, const ReportView& view) {
  const ReportContents& contents = view.Contents;
  page.Element("h2", "The report");
  page.Open("div", "class=\"scroll\"").Open("table");
  const auto row = [&](const std::string& name, const std::string& value) {
    page.Open("tr").Element("td", name).Element("td", value, "class=\"left\"").Close("tr");
  };
  row("File", view.ReportName);
  row("Bytes read", Grouped(static_cast<std::int64_t>(contents.Bytes)));
  row("Whole permutation blocks", Grouped(contents.Blocks) + " of " + Grouped(contents.Orders) +
                                      (contents.Complete ? " (complete)" : " (not complete)"));
  row("Consistent", contents.Consistent
                        ? "yes: every whole block is the block ordplan writes for its order"
                        : "no: first block that disagrees " +
                              Block(*contents.FirstDisagreeingBlock) + ", line " +
                              Grouped(contents.FirstDisagreement->Line));
  for (const bool rms : {false, true}) {
    const std::optional<SummaryLine>& line = rms ? contents.BestRmsLine : contents.BestMeanLine;
    row(rms ? "Summary: Min. kv.zpozdeni" : "Summary: Min. zpozdeni",
        line ? line->Value + " pro " + std::to_string(line->Permutation) + ".permutaci"
             : "missing");
  }
  row("Summary lines agree with the blocks", contents.SummaryAgrees ? "yes" : "no");
  if (contents.Damage)
    row("Stops making sense",
        "line " + Grouped(contents.Damage->Line) + ": " + contents.Damage->What);
  page.Close("table").Close("div");
  page.Element("p",
               "The report's words: Zadany vektor = given order; Uloha = job; Celk. cas = "
               "processing time; Termin = due date; CR = critical ratio; Dokoncen\u00ed = "
               "completion; Zpozdeni = tardiness; Kv.zpoz. = squared tardiness; celkove "
               "zpozdeni = mean tardiness; kva. odchylka = root-mean-square tardiness; Min. "
               "zpozdeni ... pro k.permutaci = the smallest mean tardiness, first reached by "
               "permutation k.");
}

}  // namespace

std::string ReportPage(const ReportView& view, std::string_view version) {
  const ReportContents& contents = view.Contents;
  Page page;
  page.Raw(
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1\"/>\n");
  const std::string title = "ordplan report " + view.ReportName + ": " +
                            std::to_string(view.JobCount()) +
                            (view.JobCount() == 1 ? " job" : " jobs");
  page.Element("title", title).Raw("\n<style>").Raw(Style).Raw("</style>\n</head>\n<body>\n");
  page.Open("h1")
      .Text("ordplan report ")
      .Element("span", view.ReportName, "class=\"mono\"")
      .Close("h1");
  page.Element("p",
               std::to_string(view.JobCount()) + (view.JobCount() == 1 ? " job, " : " jobs, ") +
                   Grouped(contents.Orders) + (contents.Orders == 1 ? " order" : " orders") + " (" +
                   Grouped(contents.Blocks) +
                   " read). Every figure is exact, computed "
                   "from the report alone.",
               "class=\"sub\"");
  Banners(page, view);
  if (!view.Marked.empty()) {
    const ReportFigures& figures = view.Figures;
    const MarkedOrder* given = view.Find("given");
    const std::size_t n = view.JobCount();
    page.Open("div", "class=\"cards\"");
    const auto card = [&](const std::string& name, const std::string& value,
                          const std::string& note) {
      page.Open("div", "class=\"card\"")
          .Text(name)
          .Element("b", value)
          .Element("span", note)
          .Close("div");
    };
    if (figures.Orders > 0) {
      card("Given order, mean tardiness", MeanText(given->Place.Totals.Tardiness, n),
           StandingText(given->Place.BetterMean, given->Place.EqualMean, figures.Orders));
      card("Given order, RMS tardiness", RmsText(given->Place.Totals.SquaredTardiness, n),
           StandingText(given->Place.BetterRms, given->Place.EqualRms, figures.Orders));
      card("Smallest mean tardiness",
           MeanText(static_cast<std::int64_t>(figures.BestMean.Total.Low), n),
           Orders(figures.BestMean.Count) + ", first " + Block(figures.BestMean.First.front()));
      card("Smallest RMS tardiness", RmsText(figures.BestRms.Total, n),
           Orders(figures.BestRms.Count) + ", first " + Block(figures.BestRms.First.front()));
    }
    page.Close("div");
    JobsSection(page, view);
    GivenSection(page, view);
    HistogramSection(page, view);
    OptimalSection(page, view);
    ScheduleSection(page, view);
  }
  ReportSection(page, view);
  page.Element("p",
               "Made by ordplan-view " + std::string(version) +
                   " from the report alone; nothing on this page is fetched or run.",
               "class=\"foot\"");
  page.Raw("\n</body>\n</html>\n");
  return page.Result();
}

}  // namespace ordplan
