// The four core conversions between Dates and week indices: argument
// checks, the result allocation and the class tags around the loops of
// week_kernels.cpp.

#include <cstring>

#include "kivund.h"
#include "week_kernels.h"

namespace {

// Weekday-specific year-week classes, indexed by firstday - 1.
const char *const yearweek_weekday_classes[7] = {
    "kivund_yearweek_monday",   "kivund_yearweek_tuesday", "kivund_yearweek_wednesday",
    "kivund_yearweek_thursday", "kivund_yearweek_friday",  "kivund_yearweek_saturday",
    "kivund_yearweek_sunday"};

// ISO weeks are Monday weeks and epi weeks Sunday weeks: `type` can ask for
// those single classes on their own weekday only; every other request gets
// the year-week pair of its weekday.
void set_week_class(SEXP weeks, int firstday, const char *type) {
  const char *single = firstday == 1 ? "kivund_isoweek"
                       : firstday == 7 ? "kivund_epiweek"
                                       : nullptr;
  SEXP klass;
  if (single != nullptr && std::strcmp(type, single) == 0) {
    klass = PROTECT(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(klass, 0, Rf_mkChar(single));
  } else {
    klass = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(klass, 0, Rf_mkChar(yearweek_weekday_classes[firstday - 1]));
    SET_STRING_ELT(klass, 1, Rf_mkChar("kivund_yearweek"));
  }
  Rf_classgets(weeks, klass);
  UNPROTECT(1);
}

SEXP as_date_from_grouped_week(SEXP x, int firstday) {
  // Reading x first lets R reject a non-integer vector before anything is
  // allocated.
  const int *weeks = INTEGER_RO(x);
  const R_xlen_t n = XLENGTH(x);
  SEXP days = PROTECT(Rf_allocVector(INTSXP, n));
  kivund::week_start_days(weeks, INTEGER(days), n, firstday);
  Rf_classgets(days, Rf_mkString("Date"));
  UNPROTECT(1);
  return days;
}

}  // namespace

extern "C" {

SEXP as_grouped_week_from_date(SEXP x, SEXP type, SEXP firstday) {
  if (!Rf_inherits(x, "Date"))
    kivund::internal_error("INTERNAL ERROR: C_as_grouped_week_from_date called on non-Date object.");
  if (Rf_xlength(firstday) < 1)
    kivund::internal_error("INTERNAL ERROR: C_as_grouped_week_from_date called with an empty firstday.");
  const int f = INTEGER_RO(firstday)[0];

  const int storage = TYPEOF(x);
  if (storage != INTSXP && storage != REALSXP) Rf_error("Corrupted Date.");

  if (Rf_xlength(type) < 1)
    kivund::internal_error("INTERNAL ERROR: C_as_grouped_week_from_date called with an empty type.");
  const char *type_name = R_CHAR(STRING_ELT(type, 0));

  // Checked before the pass rather than after it: no error can come between
  // the two, so callers see the same result or the same error either way.
  if (f < 1 || f > 7) kivund::internal_error("INTERNAL ERROR: Invalid firstday for kivund_yearweek object.");

  const R_xlen_t n = XLENGTH(x);
  SEXP weeks = PROTECT(Rf_allocVector(INTSXP, n));
  if (storage == INTSXP)
    kivund::group_int_days(INTEGER_RO(x), INTEGER(weeks), n, f);
  else
    kivund::group_double_days(REAL_RO(x), INTEGER(weeks), n, f);
  set_week_class(weeks, f, type_name);
  UNPROTECT(1);
  return weeks;
}

// The constructors' road for plain Dates: grouped with their names, or NULL
// for any other input, which the R layer then examines. On short vectors
// R-level checks cost more than the grouping itself.
SEXP as_grouped_week_from_plain_date(SEXP x, SEXP type, SEXP firstday) {
  const int storage = TYPEOF(x);
  if (storage != INTSXP && storage != REALSXP) return R_NilValue;
  SEXP klass = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(klass) != STRSXP || XLENGTH(klass) != 1 ||
      std::strcmp(R_CHAR(STRING_ELT(klass, 0)), "Date") != 0)
    return R_NilValue;
  SEXP weeks = PROTECT(as_grouped_week_from_date(x, type, firstday));
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  if (names != R_NilValue) Rf_setAttrib(weeks, R_NamesSymbol, names);
  UNPROTECT(1);
  return weeks;
}

SEXP as_date_from_isoweek(SEXP x) { return as_date_from_grouped_week(x, 1); }

SEXP as_date_from_epiweek(SEXP x) { return as_date_from_grouped_week(x, 7); }

SEXP as_date_from_yearweek(SEXP x, SEXP firstday) {
  if (Rf_xlength(firstday) < 1)
    kivund::internal_error("INTERNAL ERROR: C_as_date_from_yearweek called with an empty firstday.");
  const int f = INTEGER_RO(firstday)[0];
  // Any other firstday, out of 1..7 included, is a grid the formula handles;
  // NA is no grid at all.
  if (f == NA_INTEGER) kivund::internal_error("INTERNAL ERROR: Invalid firstday for kivund_yearweek object.");
  return as_date_from_grouped_week(x, f);
}

}  // extern "C"
