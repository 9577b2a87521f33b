// Date-times (seconds since 1970-01-01 00:00 UTC) grouped into weeks by
// their calendar date: in UTC by arithmetic alone, in other zones with the
// UTC offsets that the R layer reads from the time-zone database once per
// UTC day.
//
// The calendar date of an instant s whose zone is `offset` seconds ahead of
// UTC is floor((floor(s) + offset) / 86400): whole seconds first, as R's
// POSIXlt conversion counts them, so that an instant a fraction of a second
// before midnight stays on its day.

#include <climits>
#include <cmath>

#include "checked_result.h"
#include "kivund.h"
#include "week_arith.h"
#include "week_kernels.h"

namespace kivund {
namespace {

constexpr double seconds_per_day = 86400.0;

// floor(floor(s) / 86400) for finite s; whole seconds divide exactly enough
// that the floor of the quotient is the true one.
inline double utc_day(double seconds) { return std::floor(std::floor(seconds) / seconds_per_day); }

const double *checked_seconds(SEXP x) {
  if (TYPEOF(x) != REALSXP) kivund::internal_error("INTERNAL ERROR: date-times must be double-stored here.");
  return REAL_RO(x);
}

}  // namespace
}  // namespace kivund

extern "C" {

SEXP group_utc_seconds(SEXP x, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  const double *seconds = kivund::checked_seconds(x);
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  kivund::group_utc_seconds(seconds, INTEGER(result), n, f);
  UNPROTECT(1);
  return result;
}

// c(first, last) UTC day of the finite instants, or an empty vector when
// there are none.
SEXP utc_day_span(SEXP x) {
  const double *seconds = kivund::checked_seconds(x);
  const R_xlen_t n = XLENGTH(x);
  double lowest = R_PosInf, highest = R_NegInf;
  for (R_xlen_t i = 0; i < n; ++i) {
    const double s = seconds[i];
    if (!std::isfinite(s)) continue;
    const double day = kivund::utc_day(s);
    if (day < lowest) lowest = day;
    if (day > highest) highest = day;
  }
  if (lowest > highest) return Rf_allocVector(REALSXP, 0);
  SEXP span = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(span)[0] = lowest;
  REAL(span)[1] = highest;
  UNPROTECT(1);
  return span;
}

// `opening` and `closing` hold, for each UTC day from `first_utc_day` on, the
// zone's offset at the day's first and last second. Where the two agree the
// offset holds all day; instants on other days (a change of offset) are
// left NA and listed, 1-based, for the R layer to convert one by one.
SEXP group_local_seconds(SEXP x, SEXP first_utc_day, SEXP opening, SEXP closing,
                         SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  const double *seconds = kivund::checked_seconds(x);
  if (TYPEOF(first_utc_day) != REALSXP || XLENGTH(first_utc_day) != 1 || TYPEOF(opening) != REALSXP ||
      TYPEOF(closing) != REALSXP || XLENGTH(opening) != XLENGTH(closing))
    kivund::internal_error("INTERNAL ERROR: group_local_seconds called with a malformed offset table.");
  const double day0 = REAL_RO(first_utc_day)[0];
  const double *open_offset = REAL_RO(opening);
  const double *close_offset = REAL_RO(closing);
  const R_xlen_t days = XLENGTH(opening);
  const R_xlen_t n = XLENGTH(x);
  const double first = static_cast<double>(f);

  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
  R_xlen_t unresolved = 0;
  for (R_xlen_t i = 0; i < n; ++i) {
    const double s = seconds[i];
    weeks[i] = NA_INTEGER;
    if (!std::isfinite(s)) continue;
    const double slot = kivund::utc_day(s) - day0;
    if (!(slot >= 0 && slot < static_cast<double>(days))) {
      ++unresolved;
      continue;
    }
    const R_xlen_t k = static_cast<R_xlen_t>(slot);
    if (open_offset[k] != close_offset[k]) {
      ++unresolved;
      continue;
    }
    const double local_day = std::floor((std::floor(s) + open_offset[k]) / kivund::seconds_per_day);
    weeks[i] = kivund::week_from_day_double(local_day, first);
  }

  SEXP positions = PROTECT(Rf_allocVector(REALSXP, unresolved));
  double *at = REAL(positions);
  R_xlen_t next = 0;
  for (R_xlen_t i = 0; i < n && next < unresolved; ++i) {
    const double s = seconds[i];
    if (!std::isfinite(s)) continue;
    const double slot = kivund::utc_day(s) - day0;
    if (slot >= 0 && slot < static_cast<double>(days) &&
        open_offset[static_cast<R_xlen_t>(slot)] == close_offset[static_cast<R_xlen_t>(slot)])
      continue;
    at[next++] = static_cast<double>(i + 1);
  }

  const char *names[] = {"weeks", "unresolved", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, result);
  SET_VECTOR_ELT(out, 1, positions);
  UNPROTECT(3);
  return out;
}

}  // extern "C"
