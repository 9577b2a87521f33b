// Week indices taken apart (week-year and week number), built from those
// parts, and shifted by whole numbers of weeks.

#include <climits>
#include <cmath>

#include "calendar.h"
#include "checked_result.h"
#include "kivund.h"
#include "week_kernels.h"
#include "whole_numbers.h"

extern "C" {

// part 0: the week-year; part 1: the week number.
SEXP week_label_part(SEXP x, SEXP firstday, SEXP part) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP || TYPEOF(part) != INTSXP || XLENGTH(part) != 1)
    kivund::internal_error("INTERNAL ERROR: week parts asked with arguments of the wrong type.");
  const bool want_year = INTEGER_RO(part)[0] == 0;
  const int *weeks = INTEGER_RO(x);
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *out = INTEGER(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    if (weeks[i] == NA_INTEGER) {
      out[i] = NA_INTEGER;
      continue;
    }
    // Every 32-bit week lies within about 41 million years of 1970, so its
    // year fits in an int.
    const kivund::week_label_parts parts = kivund::label_parts(weeks[i], f);
    out[i] = want_year ? static_cast<int>(parts.year) : parts.number;
  }
  UNPROTECT(1);
  return result;
}

// Week indices from week-years and week numbers, each of length 1 or n.
SEXP make_weeks(SEXP year, SEXP number, SEXP firstday, SEXP length) {
  const int f = kivund::checked_firstday(firstday);
  const kivund::whole_number_reader years(year), numbers(number);
  const R_xlen_t n =
      kivund::checked_length(length, "INTERNAL ERROR: make_weeks called without a length.");
  if ((years.count != 1 && years.count != n) || (numbers.count != 1 && numbers.count != n))
    kivund::internal_error("INTERNAL ERROR: make_weeks called with unrecycled arguments.");
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
  R_xlen_t bad = 0;
  kivund::problem why = kivund::problem::none;
  for (R_xlen_t i = 0; i < n; ++i) {
    int64_t y = 0, w = 0;
    bool year_missing = false, number_missing = false;
    const kivund::problem year_problem = years.read(i, kivund::year_limit, &y, &year_missing);
    // A week number far beyond 53 is simply not a week of the year.
    kivund::problem number_problem = numbers.read(i, 1000, &w, &number_missing);
    if (number_problem == kivund::problem::out_of_range) number_problem = kivund::problem::no_such_week;
    why = year_problem != kivund::problem::none ? year_problem : number_problem;
    if (why == kivund::problem::none) {
      if (year_missing || number_missing) {
        weeks[i] = NA_INTEGER;
        continue;
      }
      if (w < 1 || w > kivund::weeks_in_year(y, f)) {
        why = kivund::problem::no_such_week;
      } else {
        const int64_t week = kivund::first_week_of_year(y, f) + w - 1;
        if (kivund::fits_week(week))
          weeks[i] = static_cast<int>(week);
        else
          why = kivund::problem::out_of_range;
      }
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

// Weeks moved by whole numbers of weeks; `by` has length 1 or the length of
// `x`. Results beyond the 32-bit week range are NA.
SEXP shift_weeks(SEXP x, SEXP by) {
  if (TYPEOF(x) != INTSXP) kivund::internal_error("INTERNAL ERROR: shift_weeks called on a non-integer vector.");
  const kivund::whole_number_reader shifts(by);
  const int *weeks = INTEGER_RO(x);
  const R_xlen_t n = XLENGTH(x);
  if (shifts.count != 1 && shifts.count != n)
    kivund::internal_error("INTERNAL ERROR: shift_weeks called with an unrecycled shift.");
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *out = INTEGER(result);
  R_xlen_t bad = 0;
  kivund::problem why = kivund::problem::none;
  // A shift beyond 2^32 weeks leaves the week range from anywhere: such a
  // shift, like NA, gives NA.
  const int64_t shift_limit = INT64_C(1) << 32;
  // The common case, w + 1, reads its one shift once.
  const bool one_shift = shifts.count == 1;
  int64_t step = 0;
  bool missing = false;
  for (R_xlen_t i = 0; i < n; ++i) {
    if (i == 0 || !one_shift) {
      why = shifts.read(i, shift_limit, &step, &missing);
      if (why == kivund::problem::out_of_range) {
        why = kivund::problem::none;
        missing = true;
      }
      if (why != kivund::problem::none) {
        bad = i + 1;
        break;
      }
    }
    const int64_t moved = static_cast<int64_t>(weeks[i]) + step;
    out[i] = missing || weeks[i] == NA_INTEGER || !kivund::fits_week(moved)
                 ? NA_INTEGER
                 : static_cast<int>(moved);
  }
  SEXP out_list = kivund::checked_result(result, bad, why);
  UNPROTECT(1);
  return out_list;
}

// How many days of each week lie within from..to: day counts the R layer
// has checked (none NaN, the days in order), each of length 1 or n.
SEXP week_days_covered(SEXP x, SEXP firstday, SEXP from, SEXP to) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP || TYPEOF(from) != REALSXP || TYPEOF(to) != REALSXP)
    kivund::internal_error("INTERNAL ERROR: week_days_covered called with arguments of the wrong type.");
  const R_xlen_t n = XLENGTH(x), n_from = XLENGTH(from), n_to = XLENGTH(to);
  if ((n_from != 1 && n_from != n) || (n_to != 1 && n_to != n))
    kivund::internal_error("INTERNAL ERROR: week_days_covered called with unrecycled bounds.");
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  if (n > 0)
    kivund::week_days_covered(INTEGER_RO(x), INTEGER(result), n, f, REAL_RO(from), n_from,
                              REAL_RO(to), n_to);
  UNPROTECT(1);
  return result;
}

}  // extern "C"
