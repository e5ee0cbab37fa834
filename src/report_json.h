// The report view's figures as JSON, for scripts and graders.
//
// One object: "report" (the file's name), "job_count" (as the report prints it), "jobs" (each
// {label, processing, due, critical_ratio}, labels decoded from Windows-1250), "orders" (N!),
// "blocks" (whole permutation blocks read), "complete", "consistent", "first_disagreeing_block",
// "disagreement", "damage" and "cut" (each {line, what} or null), "summary" ({agrees, best_mean,
// best_rms} of the report's own summary lines), "given", "best_mean_order" and
// "best_rms_order" and each of "rules" (keyed EDD, SPT, LPT, CR, MinSlack, MooreHodgson): an
// order with {order, positions, permutation, read, total_tardiness, total_squared_tardiness,
// mean, rms, better_mean, equal_mean, better_rms, equal_rms, late_jobs, max_tardiness,
// mean_flow_time}; "best_mean" and "best_rms" ({total, count, first, first_orders}), "front"
// (each {total_tardiness, total_squared_tardiness, count, first}), "front_cut", and
// "histograms" ({mean, rms}: {edges, counts}). Totals are exact integers, whatever their size;
// better/equal count the orders read with a strictly smaller / equal total (itself included
// in equal when its block was read).
#pragma once

#include <string>

#include "report_view.h"

namespace ordplan {

std::string ReportJson(const ReportView& view);

}  // namespace ordplan
