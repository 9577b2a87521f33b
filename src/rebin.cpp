// Counts moved from their periods (weeks of one grid, or runs of days) to
// the weeks of another grid, group by group: each period's count spread
// over its days (rebin.h), summed per target week, with the number of each
// target week's days that some period covers; with whole numbers kept
// whole by the largest remainder.
//
// Two ways through, with the same result:
// - in order: rows in order of group, then first day (as counts usually
//   come, or in an order the R layer passes), so each group's target weeks
//   come in increasing order and are written straight into the result: a
//   row's targets start no earlier than the previous row's, and the
//   targets of a group since its last gap are consecutive weeks;
// - spans: rows in any order, each group's cells from its first target
//   week to its last held in one array, for data whose groups' spans hold
//   not many more weeks than there are rows.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>

#include "kivund.h"
#include "number_columns.h"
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

// Day numbers of a Date column whose weeks fit in 32 bits on every grid.
rebin_problem read_period_day(const number_column &dates, R_xlen_t i, int64_t *day, bool *known) {
  double value = 0;
  *known = read_day(dates, i, &value);
  if (!*known) return std::isinf(dates.at(i)) ? rebin_problem::out_of_range : rebin_problem::none;
  if (!(std::fabs(value) < 1.5e10)) return rebin_problem::out_of_range;
  *day = static_cast<int64_t>(value);
  return rebin_problem::none;
}

// The periods: week indices of a grid (`weeks`, first day 7w + shift), or
// first and last days.
struct period_column {
  const int *weeks = nullptr;
  int64_t shift = 0;
  number_column first, last;

  period_column(SEXP from, SEXP to, int source_firstday) {
    if (source_firstday != 0) {
      if (TYPEOF(from) != INTSXP) internal_error("INTERNAL ERROR: rebin_counts given weeks that are not integers.");
      weeks = INTEGER_RO(from);
      shift = source_firstday - 4;
      return;
    }
    first = number_column(from, "INTERNAL ERROR: rebin_counts given first days that are not numbers.");
    last = number_column(to, "INTERNAL ERROR: rebin_counts given last days that are not numbers.");
  }

  rebin_problem read(R_xlen_t i, int64_t *a, int64_t *b, bool *known) const {
    if (weeks != nullptr) {
      *known = weeks[i] != NA_INTEGER;
      *a = 7 * static_cast<int64_t>(weeks[i]) + shift;
      *b = *a + 6;
      return rebin_problem::none;
    }
    bool first_known = false, last_known = false;
    rebin_problem why = read_period_day(first, i, a, &first_known);
    if (why == rebin_problem::none) why = read_period_day(last, i, b, &last_known);
    if (why != rebin_problem::none) return why;
    if (first_known != last_known) return rebin_problem::half_missing;
    *known = first_known;
    if (*known && *a > *b) return rebin_problem::reversed;
    return rebin_problem::none;
  }
};

// Counts: NA and NaN read as NA_REAL; an infinity, or a fraction where
// whole counts were asked for, is a problem.
rebin_problem read_count(const number_column &counts, bool whole, R_xlen_t i, double *value) {
  const double v = counts.at(i);
  if (std::isnan(v)) {
    *value = NA_REAL;
    return rebin_problem::none;
  }
  if (std::isinf(v)) return rebin_problem::infinite;
  if (whole && v != std::trunc(v)) return rebin_problem::not_whole;
  *value = v;
  return rebin_problem::none;
}

// The order to read the rows in: a 1-based permutation, or the rows as
// they are.
struct row_order {
  number_column positions;
  bool given = false;

  explicit row_order(SEXP order) {
    if (order == R_NilValue) return;
    positions = number_column(order, "INTERNAL ERROR: rebin_counts given an order that is not numbers.");
    given = true;
  }

  R_xlen_t at(R_xlen_t i) const {
    if (!given) return i;
    if (positions.ints != nullptr) return positions.ints[i] - 1;
    return static_cast<R_xlen_t>(positions.doubles[i]) - 1;
  }
};

// Everything the loops read.
struct rebin_input {
  const int *groups;  // codes 1..group_count
  int group_count;
  R_xlen_t n;
  period_column periods;
  number_column counts;
  bool whole;
  day_weights weights;
  int64_t target_shift;
  row_order order;
};

// A row read: its period a..b (when `known`) and its count.
struct row_values {
  int group;
  int64_t a = 0, b = 0;
  bool known = false;
  double count = 0;
};

inline rebin_problem read_row(const rebin_input &in, R_xlen_t at, row_values *row) {
  row->group = in.groups[at];
  rebin_problem why = in.periods.read(at, &row->a, &row->b, &row->known);
  // A source week at an end of the range can reach a target week beyond
  // it, which no 32-bit index names (days are bounded well inside).
  if (why == rebin_problem::none && row->known &&
      (week_of(row->a, in.target_shift) <= INT_MIN || week_of(row->b, in.target_shift) > INT_MAX))
    why = rebin_problem::out_of_range;
  if (why == rebin_problem::none) why = read_count(in.counts, in.whole, at, &row->count);
  return why;
}

// What the first pass over the rows, in the order given, finds: the first
// row that can't be moved; whether the rows come in order of group, then
// first day (missing periods last); and, when they do, how many (group,
// week) cells the result has and the most any group has (its missing week
// aside). It also records each group's least and greatest target week
// (`lowest` and `highest`, INT_MAX and INT_MIN for a group without a known
// period).
struct survey_result {
  bool in_order = true;
  R_xlen_t cells = 0;
  R_xlen_t longest = 0;
  R_xlen_t bad = 0;
  rebin_problem why = rebin_problem::none;
};

survey_result survey_rows(const rebin_input &in, int *lowest, int *highest) {
  survey_result out;
  std::fill(lowest, lowest + in.group_count, INT_MAX);
  std::fill(highest, highest + in.group_count, INT_MIN);
  int group = 0;
  bool group_missing = false, previous_known = true;
  int64_t previous_first = INT64_MIN, last_cell_week = INT64_MIN;
  R_xlen_t group_cells = 0;
  for (R_xlen_t i = 0; i < in.n; ++i) {
    const R_xlen_t at = in.order.at(i);
    row_values row;
    const rebin_problem why = read_row(in, at, &row);
    if (why != rebin_problem::none) {
      out.bad = at + 1;
      out.why = why;
      return out;
    }
    if (row.known) {
      const int g = row.group - 1;
      lowest[g] = std::min(lowest[g], static_cast<int>(week_of(row.a, in.target_shift)));
      highest[g] = std::max(highest[g], static_cast<int>(week_of(row.b, in.target_shift)));
    }
    if (!out.in_order) continue;
    if (row.group != group) {
      if (row.group < group) {
        out.in_order = false;
        continue;
      }
      out.cells += group_cells + (group_missing ? 1 : 0);
      out.longest = std::max(out.longest, group_cells);
      group = row.group;
      group_cells = 0;
      group_missing = false;
      previous_known = true;
      previous_first = last_cell_week = INT64_MIN;
    }
    if (!row.known) {
      group_missing = true;
      previous_known = false;
      continue;
    }
    if (!previous_known || row.a < previous_first) {
      out.in_order = false;
      continue;
    }
    previous_first = row.a;
    // The weeks beyond the last one so far are new cells.
    const int64_t first_week = week_of(row.a, in.target_shift), last_week = week_of(row.b, in.target_shift);
    const int64_t from = last_cell_week == INT64_MIN ? first_week : std::max(first_week, last_cell_week + 1);
    if (last_week >= from) group_cells += static_cast<R_xlen_t>(last_week - from + 1);
    last_cell_week = std::max(last_cell_week, last_week);
  }
  out.cells += group_cells + (group_missing ? 1 : 0);
  out.longest = std::max(out.longest, group_cells);
  return out;
}

// floor() and the nearest whole number of a finite double, inlined (x86-64
// calls the library for floor() by default): beyond 2^52 every double is
// whole.
inline double floor_of(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  const double toward_zero = static_cast<double>(static_cast<int64_t>(v));
  return toward_zero > v ? toward_zero - 1 : toward_zero;
}

inline double nearest_whole(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return v;
  return floor_of(v + 0.5);
}

// Whole numbers for values[0..k) that keep their sum `total` whole: each
// value's floor, and one more for the `total - sum of floors` values with
// the largest remainders; of equal remainders (to 1e-9), the earlier week.
// A value within 1e-9 (relative) of a whole number is that number. NA
// values stay NA. `keys` has room for k.
void round_keeping_total(double *values, R_xlen_t k, double total, double *keys) {
  auto snapped = [](double v) {
    const double whole = nearest_whole(v);
    return std::fabs(v - whole) <= 1e-9 * std::max(1.0, std::fabs(v)) ? whole : v;
  };
  auto key_of = [](double v) { return nearest_whole((v - floor_of(v)) * 1e9); };
  double floors = 0;
  R_xlen_t known = 0;
  for (R_xlen_t j = 0; j < k; ++j) {
    if (std::isnan(values[j])) continue;
    values[j] = snapped(values[j]);
    floors += floor_of(values[j]);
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
    double value = floor_of(values[j]);
    if (key > threshold || (key == threshold && ties > 0)) {
      if (key == threshold) --ties;
      value += 1;
    }
    values[j] = value;
  }
}

// The result columns.
struct rebin_output {
  int *per_group;  // how many cells each group has, its missing week included
  int *week;
  double *n;
  int *days;
  double *keys;  // scratch for round_keeping_total(), room for a group's cells
  bool whole;
};

// What a group's rows add up to apart from their cells: the count of its
// rows whose period is missing, and the total of the others' counts.
struct group_tally {
  bool missing_period = false;
  bool count_missing = false;
  double missing_sum = 0;
  double total = 0;

  void add(const row_values &row) {
    if (!row.known) {
      missing_period = true;
      if (std::isnan(row.count))
        missing_sum = NA_REAL;
      else if (!std::isnan(missing_sum))
        missing_sum += row.count;
    } else if (std::isnan(row.count)) {
      count_missing = true;
    } else {
      total += row.count;
    }
  }
};

// A share added to a cell; a missing share makes the cell missing for good.
inline void add_share(double *cell, double share) {
  if (std::isnan(share))
    *cell = NA_REAL;
  else if (!std::isnan(*cell))
    *cell += share;
}

// Ends group g (1-based), whose cells are out[begin, end): whole counts
// keep the group's total; then the row of its missing weeks, if any.
// Returns the position after the group.
R_xlen_t close_group(const rebin_output &out, int g, R_xlen_t begin, R_xlen_t end, const group_tally &tally) {
  if (out.whole && end > begin) {
    double total = tally.total;
    if (tally.count_missing) {
      // Part of the total is unknown: the known cells keep their own sum,
      // rounded.
      long double known = 0;
      for (R_xlen_t j = begin; j < end; ++j)
        if (!std::isnan(out.n[j])) known += out.n[j];
      total = std::nearbyint(static_cast<double>(known));
    }
    round_keeping_total(out.n + begin, end - begin, total, out.keys);
  }
  if (!tally.missing_period) return end;
  ++out.per_group[g - 1];
  out.week[end] = NA_INTEGER;
  out.n[end] = tally.missing_sum;
  out.days[end] = NA_INTEGER;
  return end + 1;
}

// Rows in order of group, then first day: cells written as they come.
void fill_in_order(const rebin_input &in, const rebin_output &out) {
  R_xlen_t pos = 0, group_begin = 0;
  int group = 0;
  group_tally tally;
  // The group's cells since its last gap are weeks run_week, run_week + 1,
  // ... at run_pos, run_pos + 1, ...; covered_to is its last day with data.
  int64_t run_week = 0, covered_to = INT64_MIN, last_cell_week = INT64_MIN;
  R_xlen_t run_pos = 0;
  for (R_xlen_t i = 0; i < in.n; ++i) {
    row_values row;
    read_row(in, in.order.at(i), &row);
    if (row.group != group) {
      if (group != 0) pos = close_group(out, group, group_begin, pos, tally);
      group = row.group;
      group_begin = pos;
      tally = group_tally();
      covered_to = last_cell_week = INT64_MIN;
    }
    tally.add(row);
    if (!row.known) continue;
    const int64_t a = row.a, b = row.b;
    // New cells for the weeks beyond the last one so far.
    const int64_t first_week = week_of(a, in.target_shift), last_week = week_of(b, in.target_shift);
    if (first_week > last_cell_week) {
      run_week = first_week;
      run_pos = pos;
    }
    const int64_t new_week = last_cell_week == INT64_MIN ? first_week : std::max(first_week, last_cell_week + 1);
    for (int64_t w = new_week; w <= last_week; ++w) {
      ++out.per_group[group - 1];
      out.week[pos] = static_cast<int>(w);
      out.n[pos] = 0;
      out.days[pos] = 0;
      ++pos;
    }
    last_cell_week = std::max(last_cell_week, last_week);
    spread_period(a, b, row.count, in.weights, in.target_shift,
                  [&](int64_t week, double share) { add_share(&out.n[run_pos + (week - run_week)], share); });
    // Days not covered by an earlier period of the group.
    if (b > covered_to) {
      const int64_t from = covered_to == INT64_MIN ? a : std::max(a, covered_to + 1);
      for (int64_t w = week_of(from, in.target_shift); w <= last_week; ++w) {
        const int64_t start = 7 * w + in.target_shift;
        out.days[run_pos + (w - run_week)] += static_cast<int>(std::min(b, start + 6) - std::max(from, start) + 1);
      }
      covered_to = b;
    }
  }
  if (group != 0) close_group(out, group, group_begin, pos, tally);
}

// Rows in any order: each group's cells from its least target week to its
// greatest, from cell first[g] on. Cell c is cells[2c], its count, and
// cells[2c + 1], a bit for each day of its week that some period covers:
// the two side by side, so that a row reaches one line of memory, not two.
struct span_cells {
  const int *lowest;
  const double *first;  // offsets, exact as doubles
  double *cells;
  group_tally *tallies;

  R_xlen_t at(int g, int64_t week) const {
    return static_cast<R_xlen_t>(first[g]) + static_cast<R_xlen_t>(week - lowest[g]);
  }
  double *count(R_xlen_t c) const { return cells + 2 * c; }
  unsigned covered(R_xlen_t c) const { return static_cast<unsigned>(cells[2 * c + 1]); }
  void cover(R_xlen_t c, unsigned bits) const { cells[2 * c + 1] = static_cast<double>(covered(c) | bits); }
};

inline int bits_set(unsigned bits) {
  int count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
}

void accumulate_spans(const rebin_input &in, const span_cells &spans) {
  for (R_xlen_t i = 0; i < in.n; ++i) {
    row_values row;
    read_row(in, i, &row);
    const int g = row.group - 1;
    spans.tallies[g].add(row);
    if (!row.known) continue;
    spread_period(row.a, row.b, row.count, in.weights, in.target_shift,
                  [&](int64_t week, double share) { add_share(spans.count(spans.at(g, week)), share); });
    for (int64_t w = week_of(row.a, in.target_shift); w <= week_of(row.b, in.target_shift); ++w) {
      const int64_t start = 7 * w + in.target_shift;
      const int64_t s = std::max(row.a, start) - start, e = std::min(row.b, start + 6) - start;
      spans.cover(spans.at(g, w), ((1u << (e + 1)) - 1) & ~((1u << s) - 1));
    }
  }
}

// The cells with data, and the most of any group.
void count_span_cells(const rebin_input &in, const span_cells &spans, const int *highest, R_xlen_t *cells,
                      R_xlen_t *longest) {
  *cells = 0;
  *longest = 0;
  for (int g = 0; g < in.group_count; ++g) {
    R_xlen_t group_cells = 0;
    if (spans.lowest[g] <= highest[g]) {
      for (int64_t w = spans.lowest[g]; w <= highest[g]; ++w) group_cells += spans.covered(spans.at(g, w)) != 0;
    }
    *cells += group_cells + (spans.tallies[g].missing_period ? 1 : 0);
    *longest = std::max(*longest, group_cells);
  }
}

void fill_from_spans(const rebin_input &in, const span_cells &spans, const int *highest,
                     const rebin_output &out) {
  R_xlen_t pos = 0;
  for (int g = 0; g < in.group_count; ++g) {
    const R_xlen_t begin = pos;
    if (spans.lowest[g] <= highest[g]) {
      for (int64_t w = spans.lowest[g]; w <= highest[g]; ++w) {
        const R_xlen_t c = spans.at(g, w);
        if (spans.covered(c) == 0) continue;
        ++out.per_group[g];
        out.week[pos] = static_cast<int>(w);
        out.n[pos] = *spans.count(c);
        out.days[pos] = bits_set(spans.covered(c));
        ++pos;
      }
    }
    pos = close_group(out, g + 1, begin, pos, spans.tallies[g]);
  }
}

// Whole numbers within the integer range (NA aside), and their copy.
bool fit_integers(const double *values, R_xlen_t n) {
  for (R_xlen_t i = 0; i < n; ++i)
    if (!std::isnan(values[i]) && !(std::fabs(values[i]) <= INT_MAX)) return false;
  return true;
}

void copy_integers(const double *values, int *out, R_xlen_t n) {
  for (R_xlen_t i = 0; i < n; ++i) out[i] = std::isnan(values[i]) ? NA_INTEGER : static_cast<int>(values[i]);
}

}  // namespace
}  // namespace kivund

extern "C" {

// Counts per (group, target week). `group`: codes 1..`group_count`, the
// order of the result's groups. `from`: week indices of the grid of
// `source_firstday` (1..7, with `to` NULL), or first days
// (`source_firstday` 0, with last days in `to`), integer or double.
// `count`: integer or double. `profile`: seven weights, Monday first, or
// NULL for an even spread. `whole`: TRUE to keep whole numbers whole.
// `order`: NULL, or the 1-based order of the rows by group then first day.
//
// Returns list(value, sorted, position, problem). `position` > 0: the
// 1-based row of the first period or count that can't be moved, and the
// reason (rebin_problem) in `problem`. Otherwise `value` is list(group,
// week, n, days); or, when the rows are in no order the routine can take
// without a sort, NULL with `sorted` FALSE, and the R layer calls again
// with `order`.
SEXP rebin_counts(SEXP group, SEXP group_count, SEXP from, SEXP to, SEXP source_firstday, SEXP count,
                  SEXP profile, SEXP target_firstday, SEXP whole, SEXP order) {
  if (TYPEOF(group) != INTSXP || TYPEOF(group_count) != INTSXP || XLENGTH(group_count) != 1 ||
      TYPEOF(source_firstday) != INTSXP || XLENGTH(source_firstday) != 1 ||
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
  const int groups_count = INTEGER_RO(group_count)[0];
  const int *groups = INTEGER_RO(group);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (groups[i] < 1 || groups[i] > groups_count)
      kivund::internal_error("INTERNAL ERROR: rebin_counts called with group codes out of range.");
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
                                  groups_count,
                                  n,
                                  kivund::period_column(from, to, source_f),
                                  kivund::number_column(count, "INTERNAL ERROR: rebin_counts given counts that are not numbers."),
                                  whole_counts,
                                  {weights, week_total},
                                  static_cast<int64_t>(target_f) - 4,
                                  kivund::row_order(order)};
  SEXP lowest_vector = PROTECT(Rf_allocVector(INTSXP, groups_count));
  SEXP highest_vector = PROTECT(Rf_allocVector(INTSXP, groups_count));
  const int *lowest = INTEGER(lowest_vector), *highest = INTEGER(highest_vector);
  const kivund::survey_result survey = kivund::survey_rows(in, INTEGER(lowest_vector), INTEGER(highest_vector));

  const char *names[] = {"value", "sorted", "position", "problem", ""};
  SEXP result = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(result, 1, Rf_ScalarLogical(TRUE));
  SET_VECTOR_ELT(result, 2, Rf_ScalarReal(static_cast<double>(survey.bad)));
  SET_VECTOR_ELT(result, 3, Rf_ScalarInteger(static_cast<int>(survey.why)));
  if (survey.bad > 0) {
    UNPROTECT(3);
    return result;
  }

  // Rows out of order go through spans when those hold at most about two
  // cells per row; otherwise they are sorted first.
  R_xlen_t cells = survey.cells, longest = survey.longest;
  bool spans = false;
  double span_total = 0;
  SEXP span_first = R_NilValue;
  if (!survey.in_order) {
    if (order != R_NilValue)
      kivund::internal_error("INTERNAL ERROR: rebin_counts given an order the rows are not in.");
    span_first = PROTECT(Rf_allocVector(REALSXP, groups_count));
    double *first = REAL(span_first);
    for (int g = 0; g < groups_count; ++g) {
      first[g] = span_total;
      if (lowest[g] <= highest[g]) span_total += static_cast<double>(highest[g]) - lowest[g] + 1;
    }
    spans = span_total <= 2.0 * static_cast<double>(n) + 4096.0;
    if (!spans) {
      SET_VECTOR_ELT(result, 1, Rf_ScalarLogical(FALSE));
      UNPROTECT(4);
      return result;
    }
  } else {
    span_first = PROTECT(Rf_allocVector(REALSXP, 0));
  }
  kivund::span_cells span = {lowest, REAL(span_first), nullptr, nullptr};
  SEXP span_cells = PROTECT(Rf_allocVector(REALSXP, spans ? 2 * static_cast<R_xlen_t>(span_total) : 0));
  SEXP span_tallies = PROTECT(Rf_allocVector(RAWSXP, spans ? static_cast<R_xlen_t>(groups_count * sizeof(kivund::group_tally)) : 0));
  if (spans) {
    span.cells = REAL(span_cells);
    span.tallies = reinterpret_cast<kivund::group_tally *>(RAW(span_tallies));
    std::fill(span.cells, span.cells + 2 * static_cast<R_xlen_t>(span_total), 0.0);
    for (int g = 0; g < groups_count; ++g) new (&span.tallies[g]) kivund::group_tally();
    kivund::accumulate_spans(in, span);
    kivund::count_span_cells(in, span, highest, &cells, &longest);
  }

  const char *columns[] = {"per_group", "week", "n", "days", ""};
  SEXP value = Rf_mkNamed(VECSXP, columns);
  SET_VECTOR_ELT(result, 0, value);
  SEXP out_per_group = Rf_allocVector(INTSXP, groups_count);
  SET_VECTOR_ELT(value, 0, out_per_group);
  std::fill(INTEGER(out_per_group), INTEGER(out_per_group) + groups_count, 0);
  SEXP out_week = Rf_allocVector(INTSXP, cells);
  SET_VECTOR_ELT(value, 1, out_week);
  SEXP out_n = Rf_allocVector(REALSXP, cells);
  SET_VECTOR_ELT(value, 2, out_n);
  SEXP out_days = Rf_allocVector(INTSXP, cells);
  SET_VECTOR_ELT(value, 3, out_days);
  SEXP keys = PROTECT(Rf_allocVector(REALSXP, whole_counts ? longest : 0));
  const kivund::rebin_output out = {INTEGER(out_per_group), INTEGER(out_week), REAL(out_n),
                                    INTEGER(out_days), REAL(keys), whole_counts};
  if (spans)
    kivund::fill_from_spans(in, span, highest, out);
  else
    kivund::fill_in_order(in, out);
  // Whole integer counts stay integers, where every cell fits.
  if (whole_counts && TYPEOF(count) == INTSXP && kivund::fit_integers(out.n, cells)) {
    SEXP integers = Rf_allocVector(INTSXP, cells);
    SET_VECTOR_ELT(value, 2, integers);
    kivund::copy_integers(REAL(out_n), INTEGER(integers), cells);
  }
  UNPROTECT(7);
  return result;
}

}  // extern "C"
