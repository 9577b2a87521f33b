// Seasons of weeks: the season each week falls in (as a year, or as the
// codes of a factor of seasons), the week's place in its season, and weeks
// built from a season and a week number. The per-week rules are in
// seasons.h.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "calendar.h"
#include "checked_result.h"
#include "kivund.h"
#include "seasons.h"
#include "whole_numbers.h"

namespace kivund {
namespace {

// The season's first week number, which the R layer has checked.
int checked_start(SEXP start) {
  if (TYPEOF(start) != INTSXP || XLENGTH(start) != 1 || INTEGER_RO(start)[0] < 1 ||
      INTEGER_RO(start)[0] > 52)
    internal_error("INTERNAL ERROR: a season routine was called without a start from 1 to 52.");
  return INTEGER_RO(start)[0];
}

week53_rule checked_rule(SEXP rule) {
  if (TYPEOF(rule) != INTSXP || XLENGTH(rule) != 1 || INTEGER_RO(rule)[0] < 0 ||
      INTEGER_RO(rule)[0] > 3)
    internal_error("INTERNAL ERROR: a season routine was called without a week-53 rule.");
  return static_cast<week53_rule>(INTEGER_RO(rule)[0]);
}

const int *checked_weeks(SEXP x) {
  if (TYPEOF(x) != INTSXP) internal_error("INTERNAL ERROR: a season routine was given non-integer weeks.");
  return INTEGER_RO(x);
}

// Every 32-bit week lies within about 41 million years of 1970, so its
// season fits in an int.
inline int season_int(int week, int firstday, int start) {
  return static_cast<int>(season_of_week(week, firstday, start));
}

// The least and greatest of the weeks that are not NA, and how many those
// are.
R_xlen_t week_range(const int *weeks, R_xlen_t n, int *least, int *greatest) {
  int low = INT_MAX, high = INT_MIN;
  R_xlen_t present = 0;
  for (R_xlen_t i = 0; i < n; ++i) {
    const int w = weeks[i];
    if (w == NA_INTEGER) continue;
    ++present;
    low = std::min(low, w);
    high = std::max(high, w);
  }
  *least = low;
  *greatest = high;
  return present;
}

// A later week is never in an earlier season, so the seasons of the least
// and greatest week bound those of all the others. When they are few (the
// usual case: a handful of seasons over many weeks), each week's season is
// found among their first weeks, which is cheaper than taking the week
// apart; the result is the same as season_of_week()'s.
//
// Tables of more seasons than `n` + 1024 are not made: for weeks spread
// that far apart, each is taken apart instead.
bool seasons_fit_table(int lowest, int highest, R_xlen_t n) {
  return static_cast<int64_t>(highest) - lowest + 1 <= static_cast<int64_t>(n) + 1024;
}

// bounds[j]: the first week of season lowest + j, for j = 0..span. Held as
// doubles, exact here, since the last may lie beyond the 32-bit range.
void fill_season_bounds(double *bounds, int lowest, int64_t span, int firstday, int start) {
  for (int64_t j = 0; j <= span; ++j)
    bounds[j] = static_cast<double>(first_week_of_season(lowest + j, firstday, start));
}

// j such that bounds[j] <= w < bounds[j + 1], for a week w of the table's
// range; `last` is span - 1.
inline int64_t season_in_table(const double *bounds, int64_t last, int w) {
  const double week = w;
  // 20871 weeks in 400 years: a guess within a season of the truth.
  int64_t j = (static_cast<int64_t>(w) - static_cast<int64_t>(bounds[0])) * 400 / 20871;
  if (j > last) j = last;
  while (j > 0 && bounds[j] > week) --j;
  while (j < last && bounds[j + 1] <= week) ++j;
  return j;
}

}  // namespace
}  // namespace kivund

namespace {

// A week found for a season and a week number, stored at i: NA where the
// week-53 rule made it missing, an error where it lies beyond the 32-bit
// week range.
kivund::problem store_season_week(int *weeks, R_xlen_t i, int64_t week, bool made_missing) {
  if (made_missing) {
    weeks[i] = NA_INTEGER;
    return kivund::problem::none;
  }
  if (!kivund::fits_week(week)) return kivund::problem::out_of_range;
  weeks[i] = static_cast<int>(week);
  return kivund::problem::none;
}

}  // namespace

extern "C" {

// part 0: the year the week's season starts in; part 1: the week's place in
// its season; part 2: its place when every season keeps one for week 53.
SEXP week_season_part(SEXP x, SEXP firstday, SEXP start, SEXP part) {
  const int f = kivund::checked_firstday(firstday);
  const int s = kivund::checked_start(start);
  const int *weeks = kivund::checked_weeks(x);
  if (TYPEOF(part) != INTSXP || XLENGTH(part) != 1 || INTEGER_RO(part)[0] < 0 || INTEGER_RO(part)[0] > 2)
    kivund::internal_error("INTERNAL ERROR: week_season_part called without a part.");
  const int which = INTEGER_RO(part)[0];
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *out = INTEGER(result);
  int least = 0, greatest = 0, lowest = 0, highest = 0;
  bool table = false;
  if (which != 2 && kivund::week_range(weeks, n, &least, &greatest) > 0) {
    lowest = kivund::season_int(least, f, s);
    highest = kivund::season_int(greatest, f, s);
    table = kivund::seasons_fit_table(lowest, highest, n);
  }
  if (table) {
    const int64_t span = static_cast<int64_t>(highest) - lowest + 1;
    SEXP bound_vector = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(span + 1)));
    double *bounds = REAL(bound_vector);
    kivund::fill_season_bounds(bounds, lowest, span, f, s);
    if (which == 0) {
      for (R_xlen_t i = 0; i < n; ++i)
        out[i] = weeks[i] == NA_INTEGER
                     ? NA_INTEGER
                     : lowest + static_cast<int>(kivund::season_in_table(bounds, span - 1, weeks[i]));
    } else {
      for (R_xlen_t i = 0; i < n; ++i)
        out[i] = weeks[i] == NA_INTEGER
                     ? NA_INTEGER
                     : static_cast<int>(weeks[i] - bounds[kivund::season_in_table(bounds, span - 1, weeks[i])]) + 1;
    }
    UNPROTECT(1);
  } else if (which == 0) {
    for (R_xlen_t i = 0; i < n; ++i)
      out[i] = weeks[i] == NA_INTEGER ? NA_INTEGER : kivund::season_int(weeks[i], f, s);
  } else if (which == 1) {
    for (R_xlen_t i = 0; i < n; ++i)
      out[i] = weeks[i] == NA_INTEGER ? NA_INTEGER : kivund::place_in_season(weeks[i], f, s);
  } else {
    for (R_xlen_t i = 0; i < n; ++i)
      out[i] = weeks[i] == NA_INTEGER
                   ? NA_INTEGER
                   : kivund::slot_in_season(kivund::season_parts(weeks[i], f).number, s);
  }
  UNPROTECT(1);
  return result;
}

// The seasons of the weeks as the codes of a factor: list(codes, seasons),
// where `seasons` holds the years of the seasons present, in increasing
// order, and codes[i] is the 1-based position of week i's season in it (NA
// for NA).
SEXP week_season_codes(SEXP x, SEXP firstday, SEXP start) {
  const int f = kivund::checked_firstday(firstday);
  const int s = kivund::checked_start(start);
  const int *weeks = kivund::checked_weeks(x);
  const R_xlen_t n = XLENGTH(x);
  int least = 0, greatest = 0;
  const R_xlen_t present = kivund::week_range(weeks, n, &least, &greatest);
  SEXP codes = PROTECT(Rf_allocVector(INTSXP, n));
  int *code = INTEGER(codes);
  int protections = 1;
  SEXP seasons;
  if (present == 0) {
    std::fill(code, code + n, NA_INTEGER);
    seasons = PROTECT(Rf_allocVector(INTSXP, 0));
    ++protections;
  } else {
    const int lowest = kivund::season_int(least, f, s);
    const int highest = kivund::season_int(greatest, f, s);
    const int64_t span = static_cast<int64_t>(highest) - lowest + 1;
    if (kivund::seasons_fit_table(lowest, highest, n)) {
      // mark[j]: whether season lowest + j is present, then its rank among
      // those present.
      SEXP bound_vector = PROTECT(Rf_allocVector(REALSXP, static_cast<R_xlen_t>(span + 1)));
      ++protections;
      double *bounds = REAL(bound_vector);
      kivund::fill_season_bounds(bounds, lowest, span, f, s);
      SEXP mark_vector = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(span)));
      ++protections;
      int *mark = INTEGER(mark_vector);
      std::fill(mark, mark + span, 0);
      const int64_t last = span - 1;
      for (R_xlen_t i = 0; i < n; ++i) {
        const int w = weeks[i];
        if (w == NA_INTEGER) {
          code[i] = NA_INTEGER;
          continue;
        }
        const int64_t j = kivund::season_in_table(bounds, last, w);
        mark[j] = 1;
        code[i] = static_cast<int>(j) + 1;
      }
      int count = 0;
      for (int64_t j = 0; j < span; ++j)
        if (mark[j] != 0) mark[j] = ++count;
      seasons = PROTECT(Rf_allocVector(INTSXP, count));
      ++protections;
      int *level = INTEGER(seasons);
      for (int64_t j = 0; j < span; ++j)
        if (mark[j] != 0) level[mark[j] - 1] = static_cast<int>(lowest + j);
      // With a season missing between the first and the last, the codes
      // so far count every season of the range: they become ranks.
      if (count != span)
        for (R_xlen_t i = 0; i < n; ++i)
          if (code[i] != NA_INTEGER) code[i] = mark[code[i] - 1];
    } else {
      // Seasons spread far apart: the distinct ones sorted, and each
      // week's found by binary search.
      SEXP sorted = PROTECT(Rf_allocVector(INTSXP, present));
      ++protections;
      int *distinct = INTEGER(sorted);
      R_xlen_t k = 0;
      for (R_xlen_t i = 0; i < n; ++i) {
        code[i] = weeks[i] == NA_INTEGER ? NA_INTEGER : kivund::season_int(weeks[i], f, s);
        if (code[i] != NA_INTEGER) distinct[k++] = code[i];
      }
      std::sort(distinct, distinct + present);
      const R_xlen_t count = std::unique(distinct, distinct + present) - distinct;
      seasons = PROTECT(Rf_allocVector(INTSXP, count));
      ++protections;
      std::copy(distinct, distinct + count, INTEGER(seasons));
      for (R_xlen_t i = 0; i < n; ++i)
        if (code[i] != NA_INTEGER)
          code[i] = static_cast<int>(std::lower_bound(distinct, distinct + count, code[i]) - distinct) + 1;
    }
  }
  const char *names[] = {"codes", "seasons", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, codes);
  SET_VECTOR_ELT(out, 1, seasons);
  UNPROTECT(protections + 1);
  return out;
}

// Week indices from seasons and week numbers, each of length 1 or n, with
// `week53` (a week53_rule) for week 53 of a season whose year lacks it.
SEXP make_season_weeks(SEXP season, SEXP number, SEXP firstday, SEXP start, SEXP week53,
                       SEXP length) {
  const int f = kivund::checked_firstday(firstday);
  const int s = kivund::checked_start(start);
  const kivund::week53_rule rule = kivund::checked_rule(week53);
  const kivund::whole_number_reader seasons(season), numbers(number);
  const R_xlen_t n =
      kivund::checked_length(length, "INTERNAL ERROR: make_season_weeks called without a length.");
  if ((seasons.count != 1 && seasons.count != n) || (numbers.count != 1 && numbers.count != n))
    kivund::internal_error("INTERNAL ERROR: make_season_weeks called with unrecycled arguments.");
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
  R_xlen_t bad = 0;
  kivund::problem why = kivund::problem::none;
  for (R_xlen_t i = 0; i < n; ++i) {
    int64_t y = 0, w = 0, week = 0;
    bool season_missing = false, number_missing = false, made_missing = false;
    const kivund::problem season_problem = seasons.read(i, kivund::year_limit, &y, &season_missing);
    // A week number far beyond 53 is simply not a week of the season.
    kivund::problem number_problem = numbers.read(i, 1000, &w, &number_missing);
    if (number_problem == kivund::problem::out_of_range) number_problem = kivund::problem::no_such_week;
    why = season_problem != kivund::problem::none ? season_problem : number_problem;
    if (why == kivund::problem::none) {
      if (season_missing || number_missing) {
        weeks[i] = NA_INTEGER;
        continue;
      }
      why = kivund::week_of_season_number(y, w, f, s, rule, &week, &made_missing);
      if (why == kivund::problem::none) why = store_season_week(weeks, i, week, made_missing);
    }
    if (why != kivund::problem::none) {
      bad = i + 1;
      break;
    }
  }
  SEXP out = kivund::checked_result(result, bad, why);
  UNPROTECT(1);
  return out;
}

// Each week's own week number in another season: season `target` (length 1
// or n) when `relative` is FALSE, the week's own season plus `target` when
// TRUE; `week53` as for make_season_weeks().
SEXP move_to_season(SEXP x, SEXP firstday, SEXP start, SEXP target, SEXP relative, SEXP week53) {
  const int f = kivund::checked_firstday(firstday);
  const int s = kivund::checked_start(start);
  const kivund::week53_rule rule = kivund::checked_rule(week53);
  const int *from = kivund::checked_weeks(x);
  const kivund::whole_number_reader targets(target);
  if (TYPEOF(relative) != LGLSXP || XLENGTH(relative) != 1 || LOGICAL_RO(relative)[0] == NA_LOGICAL)
    kivund::internal_error("INTERNAL ERROR: move_to_season called without a flag.");
  const bool by_offset = LOGICAL_RO(relative)[0] != 0;
  const R_xlen_t n = XLENGTH(x);
  if (targets.count != 1 && targets.count != n)
    kivund::internal_error("INTERNAL ERROR: move_to_season called with an unrecycled season.");
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
  R_xlen_t bad = 0;
  kivund::problem why = kivund::problem::none;
  for (R_xlen_t i = 0; i < n; ++i) {
    int64_t to = 0, week = 0;
    bool target_missing = false, made_missing = false;
    why = targets.read(i, kivund::year_limit, &to, &target_missing);
    if (why == kivund::problem::none) {
      if (from[i] == NA_INTEGER || target_missing) {
        weeks[i] = NA_INTEGER;
        continue;
      }
      const kivund::season_week_parts parts = kivund::season_parts(from[i], f);
      if (by_offset) to += kivund::season_of_parts(parts.year, parts.number, s);
      why = kivund::week_of_season_number(to, parts.number, f, s, rule, &week, &made_missing);
      if (why == kivund::problem::none) why = store_season_week(weeks, i, week, made_missing);
    }
    if (why != kivund::problem::none) {
      bad = i + 1;
      break;
    }
  }
  SEXP out = kivund::checked_result(result, bad, why);
  UNPROTECT(1);
  return out;
}

}  // extern "C"
