// min(), max() and range() of week vectors: one pass over the indices in
// place. Going through R's own range() would first strip the class, and
// the stripped copy (an ALTREP wrapper) is several times slower to scan.

#include "kivund.h"

namespace {

struct extremes {
  int lowest;
  int highest;
  bool seen;     // at least one non-NA week
  bool missing;  // at least one NA week
};

extremes scan_weeks(const int *weeks, R_xlen_t n) {
  extremes e = {0, 0, false, false};
  for (R_xlen_t i = 0; i < n; ++i) {
    const int w = weeks[i];
    if (w == NA_INTEGER) {
      e.missing = true;
      continue;
    }
    if (!e.seen) {
      e.lowest = e.highest = w;
      e.seen = true;
    } else if (w < e.lowest) {
      e.lowest = w;
    } else if (w > e.highest) {
      e.highest = w;
    }
  }
  return e;
}

}  // namespace

extern "C" {

// c(lowest, highest); both NA when there is no week, or when there is an NA
// and `na_rm` is FALSE.
SEXP week_extremes(SEXP x, SEXP na_rm) {
  if (TYPEOF(x) != INTSXP || TYPEOF(na_rm) != LGLSXP || XLENGTH(na_rm) != 1)
    kivund::internal_error("INTERNAL ERROR: week_extremes called with malformed arguments.");
  const extremes e = scan_weeks(INTEGER_RO(x), XLENGTH(x));
  const bool drop_missing = LOGICAL_RO(na_rm)[0] == TRUE;
  SEXP result = PROTECT(Rf_allocVector(INTSXP, 2));
  int *out = INTEGER(result);
  const bool known = e.seen && (drop_missing || !e.missing);
  out[0] = known ? e.lowest : NA_INTEGER;
  out[1] = known ? e.highest : NA_INTEGER;
  UNPROTECT(1);
  return result;
}

}  // extern "C"
