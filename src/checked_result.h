#ifndef KIVUND_CHECKED_RESULT_H
#define KIVUND_CHECKED_RESULT_H

// Routines that read user values (text, years, week numbers, shifts) stop at
// the first value they cannot take and say which one and why; the R layer
// turns that into a message that quotes the value. The native side never
// formats a message of its own.

#include <Rinternals.h>

#include "kivund.h"

namespace kivund {

enum class problem : int {
  none = 0,
  malformed = 1,     // not a date or week in any accepted form
  no_such_week = 2,  // a week number the year does not have on this grid
  out_of_range = 3,  // a week whose index does not fit in 32 bits
  not_whole = 4,     // a fraction, or an infinite number
};

// list(value =, position =, problem =): position is the 1-based index of the
// first bad element (0 when there is none), a double so that long vectors
// fit. After a bad element the value was left half filled, so it is dropped.
// `value` must be protected by the caller.
inline SEXP checked_result(SEXP value, R_xlen_t bad_position, problem why) {
  const char *names[] = {"value", "position", "problem", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, bad_position > 0 ? R_NilValue : value);
  SET_VECTOR_ELT(out, 1, Rf_ScalarReal(static_cast<double>(bad_position)));
  SET_VECTOR_ELT(out, 2, Rf_ScalarInteger(static_cast<int>(why)));
  UNPROTECT(1);
  return out;
}

// The firstday the R layer passes to the routines other than the four core
// conversions (which keep their own checks and messages); anything but one
// integer from 1 to 7 is a fault of the caller.
inline int checked_firstday(SEXP firstday) {
  if (TYPEOF(firstday) != INTSXP || XLENGTH(firstday) != 1)
    kivund::internal_error("INTERNAL ERROR: a kivund routine was called without one integer firstday.");
  const int f = INTEGER_RO(firstday)[0];
  if (f < 1 || f > 7) kivund::internal_error("INTERNAL ERROR: Invalid firstday for kivund_yearweek object.");
  return f;
}

// The number of elements the R layer asks a routine to make, passed as one
// double: anything but a number from 0 to R's longest vector (a double
// beyond every R_xlen_t would not even convert) is a fault of the caller,
// raised with `message`.
inline R_xlen_t checked_length(SEXP length, const char *message) {
  if (TYPEOF(length) != REALSXP || XLENGTH(length) != 1) kivund::internal_error(message);
  const double n = REAL_RO(length)[0];
  if (!(n >= 0 && n <= static_cast<double>(R_XLEN_T_MAX))) kivund::internal_error(message);
  return static_cast<R_xlen_t>(n);
}

}  // namespace kivund

#endif
