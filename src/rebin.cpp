// Counts moved from their periods (weeks of one grid, or runs of days) to
// the weeks of another grid, group by group: each period's count spread
// over its days (rebin.h), summed per target week, with the number of each
// target week's days that some period covers; with whole numbers kept
// whole by the largest remainder.
//
// The rows are read in order of group, then first day (the R layer passes
// that order when the data are not in it already), so each group's target
// weeks come out in increasing order and are written straight into the
// result: a row's targets start no earlier than the previous row's, and
// the targets of a group since its last gap are consecutive weeks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "kivund.h"
#include "rebin.h"

namespace kivund {
namespace {

// Why a row can't be moved; the R layer writes the message.
enum class rebin_problem : int {
  none = 0,
  reversed = 1,      // a run of days whose first day is after its last
  half_missing = 2,  // a run of days with only one of its two ends
  infinite = 3,      // a count that is infinite
  not_whole = 4,     // a fraction where whole counts were asked for
  out_of_range = 5,  // a day beyond the range of weeks
};

// A whole day number from an integer or double Date column; `false` for a
// missing one. A fraction counts its whole day.
struct day_column {
  const int *ints = nullptr;
  const double *doubles = nullptr;

  explicit day_column(SEXP x) {
    if (x == R_NilValue) return;
    if (TYPEOF(x) == INTSXP)
      ints = INTEGER_RO(x);
    else if (TYPEOF(x) == REALSXP)
      doubles = REAL_RO(x);
    else
      internal_error("INTERNAL ERROR: rebin_counts given days that are not numbers.");
  }

  rebin_problem read(R_xlen_t i, int64_t *day, bool *known) const {
    if (ints != nullptr) {
      *known = ints[i] != NA_INTEGER;
      *day = ints[i];
      return rebin_problem::none;
    }
    const double v = doubles[i];
    *known = !std::isnan(v);
    if (!*known) return rebin_problem::none;
    // Days whose weeks fit in 32 bits on every grid.
    if (!(std::fabs(v) < 1.5e10)) return rebin_problem::out_of_range;
    *day = static_cast<int64_t>(std::floor(v));
    return rebin_problem::none;
  }
};

// The periods: week indices of a grid (`weeks`, first day 7w + shift), or
// first and last days.
struct period_column {
  const int *weeks = nullptr;
  int64_t shift = 0;
  day_column first, last;

  period_column(SEXP from, SEXP to, int source_firstday)
      : first(source_firstday == 0 ? from : R_NilValue), last(to) {
    if (source_firstday != 0) {
      if (TYPEOF(from) != INTSXP) internal_error("INTERNAL ERROR: rebin_counts given weeks that are not integers.");
      weeks = INTEGER_RO(from);
      shift = source_firstday - 4;
    }
  }

  rebin_problem read(R_xlen_t i, int64_t *a, int64_t *b, bool *known) const {
    if (weeks != nullptr) {
      *known = weeks[i] != NA_INTEGER;
      *a = 7 * static_cast<int64_t>(weeks[i]) + shift;
      *b = *a + 6;
      return rebin_problem::none;
    }
    bool first_known = false, last_known = false;
    rebin_problem why = first.read(i, a, &first_known);
    if (why == rebin_problem::none) why = last.read(i, b, &last_known);
    if (why != rebin_problem::none) return why;
    if (first_known != last_known) return rebin_problem::half_missing;
    *known = first_known;
    if (*known && *a > *b) return rebin_problem::reversed;
    return rebin_problem::none;
  }
};

struct count_column {
  const int *ints = nullptr;
  const double *doubles = nullptr;
  bool whole;

  count_column(SEXP x, bool whole_counts) : whole(whole_counts) {
    if (TYPEOF(x) == INTSXP)
      ints = INTEGER_RO(x);
    else if (TYPEOF(x) == REALSXP)
      doubles = REAL_RO(x);
    else
      internal_error("INTERNAL ERROR: rebin_counts given counts that are not numbers.");
  }

  // NA and NaN read as NA_REAL.
  rebin_problem read(R_xlen_t i, double *value) const {
    if (ints != nullptr) {
      *value = ints[i] == NA_INTEGER ? NA_REAL : ints[i];
      return rebin_problem::none;
    }
    const double v = doubles[i];
    if (std::isnan(v)) {
      *value = NA_REAL;
      return rebin_problem::none;
    }
    if (std::isinf(v)) return rebin_problem::infinite;
    if (whole && v != std::trunc(v)) return rebin_problem::not_whole;
    *value = v;
    return rebin_problem::none;
  }
};

// The order to read the rows in: a 1-based permutation, or the rows as
// they are.
struct row_order {
  const int *ints = nullptr;
  const double *doubles = nullptr;

  explicit row_order(SEXP order) {
    if (order == R_NilValue) return;
    if (TYPEOF(order) == INTSXP)
      ints = INTEGER_RO(order);
    else if (TYPEOF(order) == REALSXP)
      doubles = REAL_RO(order);
    else
      internal_error("INTERNAL ERROR: rebin_counts given an order that is not numbers.");
  }

  R_xlen_t at(R_xlen_t i) const {
    if (ints != nullptr) return ints[i] - 1;
    if (doubles != nullptr) return static_cast<R_xlen_t>(doubles[i]) - 1;
    return i;
  }
};

// Everything the loops read.
struct rebin_input {
  const int *groups;
  R_xlen_t n;
  period_column periods;
  count_column counts;
  day_weights weights;
  int64_t target_shift;
  row_order order;
};

// What the first pass finds: whether the rows come in order, how many
// (group, week) cells the result has, the most any group has (its missing
// week aside), and the first row that can't be moved.
struct scan_result {
  bool sorted = true;
  R_xlen_t cells = 0;
  R_xlen_t longest = 0;
  R_xlen_t bad = 0;
  rebin_problem why = rebin_problem::none;
};

scan_result scan_rows(const rebin_input &in) {
  scan_result out;
  int group = 0;
  bool group_missing = false, previous_known = true;
  int64_t previous_first = INT64_MIN, covered_to = INT64_MIN;
  R_xlen_t group_cells = 0;
  for (R_xlen_t i = 0; i < in.n; ++i) {
    const R_xlen_t at = in.order.at(i);
    int64_t a = 0, b = 0;
    bool known = false;
    double count = 0;
    rebin_problem why = in.periods.read(at, &a, &b, &known);
    if (why == rebin_problem::none) why = in.counts.read(at, &count);
    if (why != rebin_problem::none) {
      out.bad = at + 1;
      out.why = why;
      return out;
    }
    const int g = in.groups[at];
    if (g != group) {
      if (g < group) {
        out.sorted = false;
        return out;
      }
      out.cells += group_cells + (group_missing ? 1 : 0);
      out.longest = std::max(out.longest, group_cells);
      group = g;
      group_cells = 0;
      group_missing = false;
      previous_known = true;
      previous_first = covered_to = INT64_MIN;
    }
    if (!known) {
      group_missing = true;
      previous_known = false;
      continue;
    }
    // Within a group, periods by first day, the missing ones last.
    if (!previous_known || a < previous_first) {
      out.sorted = false;
      return out;
    }
    previous_first = a;
    const int64_t first_week = week_of(a, in.target_shift), last_week = week_of(b, in.target_shift);
    const int64_t covered_week = covered_to == INT64_MIN ? INT64_MIN : week_of(covered_to, in.target_shift);
    if (first_week > covered_week)
      group_cells += static_cast<R_xlen_t>(last_week - first_week + 1);
    else if (last_week > covered_week)
      group_cells += static_cast<R_xlen_t>(last_week - covered_week);
    covered_to = std::max(covered_to, b);
  }
  out.cells += group_cells + (group_missing ? 1 : 0);
  out.longest = std::max(out.longest, group_cells);
  return out;
}

// Whole numbers for values[0..k) that keep their sum `total` whole: each
// value's floor, and one more for the `total - sum of floors` values with
// the largest remainders; of equal remainders (to 1e-9), the earlier week.
// A value within 1e-9 (relative) of a whole number is that number. NA
// values stay NA. `keys` has room for k.
void round_keeping_total(double *values, R_xlen_t k, double total, double *keys) {
  auto snapped = [](double v) {
    const double whole = std::nearbyint(v);
    return std::fabs(v - whole) <= 1e-9 * std::max(1.0, std::fabs(v)) ? whole : v;
  };
  auto key_of = [](double v) { return std::nearbyint((v - std::floor(v)) * 1e9); };
  double floors = 0;
  R_xlen_t known = 0;
  for (R_xlen_t j = 0; j < k; ++j) {
    if (std::isnan(values[j])) continue;
    values[j] = snapped(values[j]);
    floors += std::floor(values[j]);
    keys[known++] = key_of(values[j]);
  }
  double units = total - floors;
  if (units < 0) units = 0;
  if (units > static_cast<double>(known)) units = static_cast<double>(known);
  const R_xlen_t extra = static_cast<R_xlen_t>(units);
  double threshold = 2e9;  // above every key: none gets one more
  if (extra > 0) {
    std::nth_element(keys, keys + (extra - 1), keys + known, std::greater<double>());
    threshold = keys[extra - 1];
  }
  R_xlen_t above = 0;
  for (R_xlen_t j = 0; j < known; ++j) above += keys[j] > threshold;
  R_xlen_t ties = extra - above;
  for (R_xlen_t j = 0; j < k; ++j) {
    if (std::isnan(values[j])) continue;
    const double key = key_of(values[j]);
    double value = std::floor(values[j]);
    if (key > threshold || (key == threshold && ties > 0)) {
      if (key == threshold) --ties;
      value += 1;
    }
    values[j] = value;
  }
}

// The result columns, filled by fill_cells().
struct rebin_output {
  int *group;
  int *week;
  double *n;
  int *days;
  double *keys;  // scratch for round_keeping_total(), room for `longest`
  bool whole;
};

// One group's cells, [begin, end) before its missing week: whole counts
// keep the group's total.
void finish_group(const rebin_output &out, R_xlen_t begin, R_xlen_t end, double total,
                  bool count_missing) {
  if (!out.whole || end == begin) return;
  if (count_missing) {
    // Part of the total is unknown: the known cells keep their own sum,
    // rounded.
    long double known = 0;
    for (R_xlen_t j = begin; j < end; ++j)
      if (!std::isnan(out.n[j])) known += out.n[j];
    total = std::nearbyint(static_cast<double>(known));
  }
  round_keeping_total(out.n + begin, end - begin, total, out.keys);
}

void fill_cells(const rebin_input &in, const rebin_output &out) {
  R_xlen_t pos = 0, group_begin = 0;
  int group = 0;
  bool missing_period = false, count_missing = false;
  double missing_sum = 0, total = 0;
  // The group's cells since its last gap are weeks run_week, run_week + 1,
  // ... at run_pos, run_pos + 1, ...; covered_to is its last day with data.
  int64_t run_week = 0, covered_to = INT64_MIN, last_cell_week = INT64_MIN;
  R_xlen_t run_pos = 0;
  auto close_group = [&]() {
    finish_group(out, group_begin, pos, total, count_missing);
    if (missing_period) {
      out.group[pos] = group;
      out.week[pos] = NA_INTEGER;
      out.n[pos] = missing_sum;
      out.days[pos] = NA_INTEGER;
      ++pos;
    }
  };
  for (R_xlen_t i = 0; i < in.n; ++i) {
    const R_xlen_t at = in.order.at(i);
    const int g = in.groups[at];
    if (g != group) {
      if (group != 0) close_group();
      group = g;
      group_begin = pos;
      missing_period = count_missing = false;
      missing_sum = total = 0;
      covered_to = last_cell_week = INT64_MIN;
    }
    int64_t a = 0, b = 0;
    bool known = false;
    double count = 0;
    in.periods.read(at, &a, &b, &known);
    in.counts.read(at, &count);
    if (!known) {
      missing_period = true;
      if (std::isnan(count))
        missing_sum = NA_REAL;
      else if (!std::isnan(missing_sum))
        missing_sum += count;
      continue;
    }
    if (std::isnan(count))
      count_missing = true;
    else
      total += count;
    // New cells for the weeks beyond the last one so far.
    const int64_t first_week = week_of(a, in.target_shift), last_week = week_of(b, in.target_shift);
    if (first_week > last_cell_week) {
      run_week = first_week;
      run_pos = pos;
    }
    const int64_t new_week = last_cell_week == INT64_MIN ? first_week : std::max(first_week, last_cell_week + 1);
    for (int64_t w = new_week; w <= last_week; ++w) {
      out.group[pos] = g;
      out.week[pos] = static_cast<int>(w);
      out.n[pos] = 0;
      out.days[pos] = 0;
      ++pos;
    }
    last_cell_week = std::max(last_cell_week, last_week);
    spread_period(a, b, count, in.weights, in.target_shift, [&](int64_t week, double share) {
      double &cell = out.n[run_pos + (week - run_week)];
      if (std::isnan(share))
        cell = NA_REAL;
      else if (!std::isnan(cell))
        cell += share;
    });
    // Days not covered by an earlier period of the group.
    if (b > covered_to) {
      const int64_t from = covered_to == INT64_MIN ? a : std::max(a, covered_to + 1);
      for (int64_t w = week_of(from, in.target_shift); w <= last_week; ++w) {
        const int64_t start = 7 * w + in.target_shift;
        const int64_t s = std::max(from, start), e = std::min(b, start + 6);
        out.days[run_pos + (w - run_week)] += static_cast<int>(e - s + 1);
      }
      covered_to = b;
    }
  }
  if (group != 0) close_group();
}

}  // namespace
}  // namespace kivund

extern "C" {

// Counts per (group, target week). `group`: codes 1..G, the order of the
// result's groups. `from`: week indices of the grid of `source_firstday`
// (1..7, with `to` NULL), or first days (`source_firstday` 0, with last
// days in `to`), integer or double. `count`: integer or double.
// `profile`: seven weights, Monday first, or NULL for an even spread.
// `whole`: TRUE to keep whole numbers whole. `order`: NULL, or the
// 1-based order of the rows by group then first day.
//
// Returns list(value, sorted, position, problem): `sorted` FALSE (and
// nothing else) when `order` is NULL and the rows are not in that order;
// otherwise `value` is list(group, week, n, days), or NULL with the 1-based
// row of the first period or count that can't be moved in `position` and
// the reason (rebin.cpp's rebin_problem) in `problem`.
SEXP rebin_counts(SEXP group, SEXP from, SEXP to, SEXP source_firstday, SEXP count, SEXP profile,
                  SEXP target_firstday, SEXP whole, SEXP order) {
  if (TYPEOF(group) != INTSXP || TYPEOF(source_firstday) != INTSXP || XLENGTH(source_firstday) != 1 ||
      TYPEOF(target_firstday) != INTSXP || XLENGTH(target_firstday) != 1 || TYPEOF(whole) != LGLSXP ||
      XLENGTH(whole) != 1)
    kivund::internal_error("INTERNAL ERROR: rebin_counts called with arguments of the wrong type.");
  const int source_f = INTEGER_RO(source_firstday)[0], target_f = INTEGER_RO(target_firstday)[0];
  if (source_f < 0 || source_f > 7 || target_f < 1 || target_f > 7)
    kivund::internal_error("INTERNAL ERROR: rebin_counts called with an unknown weekday.");
  const R_xlen_t n = XLENGTH(group);
  if (XLENGTH(from) != n || XLENGTH(count) != n || (source_f == 0 && XLENGTH(to) != n) ||
      (order != R_NilValue && XLENGTH(order) != n))
    kivund::internal_error("INTERNAL ERROR: rebin_counts called with columns of unequal lengths.");
  if (profile != R_NilValue && (TYPEOF(profile) != REALSXP || XLENGTH(profile) != 7))
    kivund::internal_error("INTERNAL ERROR: rebin_counts called with a profile of other than 7 weights.");
  const int *groups = INTEGER_RO(group);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (groups[i] < 1) kivund::internal_error("INTERNAL ERROR: rebin_counts called with group codes below 1.");
  }
  const bool whole_counts = LOGICAL_RO(whole)[0] == TRUE;
  double week_total = 0;
  const double *weights = profile == R_NilValue ? nullptr : REAL_RO(profile);
  if (weights != nullptr) {
    for (int d = 0; d < 7; ++d) {
      if (!(weights[d] >= 0) || !std::isfinite(weights[d]))
        kivund::internal_error("INTERNAL ERROR: rebin_counts called with a weight that is not a number >= 0.");
      week_total += weights[d];
    }
  }
  const kivund::rebin_input in = {groups,
                                  n,
                                  kivund::period_column(from, to, source_f),
                                  kivund::count_column(count, whole_counts),
                                  {weights, week_total},
                                  static_cast<int64_t>(target_f) - 4,
                                  kivund::row_order(order)};
  const kivund::scan_result scan = kivund::scan_rows(in);

  const char *names[] = {"value", "sorted", "position", "problem", ""};
  SEXP result = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(result, 1, Rf_ScalarLogical(scan.sorted ? TRUE : FALSE));
  SET_VECTOR_ELT(result, 2, Rf_ScalarReal(static_cast<double>(scan.bad)));
  SET_VECTOR_ELT(result, 3, Rf_ScalarInteger(static_cast<int>(scan.why)));
  if (!scan.sorted || scan.bad > 0) {
    UNPROTECT(1);
    return result;
  }
  const char *columns[] = {"group", "week", "n", "days", ""};
  SEXP value = Rf_mkNamed(VECSXP, columns);
  SET_VECTOR_ELT(result, 0, value);
  SEXP out_group = Rf_allocVector(INTSXP, scan.cells);
  SET_VECTOR_ELT(value, 0, out_group);
  SEXP out_week = Rf_allocVector(INTSXP, scan.cells);
  SET_VECTOR_ELT(value, 1, out_week);
  SEXP out_n = Rf_allocVector(REALSXP, scan.cells);
  SET_VECTOR_ELT(value, 2, out_n);
  SEXP out_days = Rf_allocVector(INTSXP, scan.cells);
  SET_VECTOR_ELT(value, 3, out_days);
  SEXP keys = PROTECT(Rf_allocVector(REALSXP, whole_counts ? scan.longest : 0));
  const kivund::rebin_output out = {INTEGER(out_group), INTEGER(out_week), REAL(out_n),
                                    INTEGER(out_days), REAL(keys), whole_counts};
  kivund::fill_cells(in, out);
  UNPROTECT(2);
  return result;
}

}  // extern "C"
