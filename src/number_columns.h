#ifndef KIVUND_NUMBER_COLUMNS_H
#define KIVUND_NUMBER_COLUMNS_H

// Columns of numbers that R stores as integers or as doubles (day counts of
// Dates, counts, row positions), read element by element; and the pairs of
// integer vectors that several routines return.

#include <cmath>

#include <Rinternals.h>

#include "kivund.h"

namespace kivund {

struct number_column {
  const int *ints = nullptr;
  const double *doubles = nullptr;

  number_column() = default;

  // `refusal` is the internal error for a vector of another type.
  number_column(SEXP x, const char *refusal) {
    if (TYPEOF(x) == INTSXP)
      ints = INTEGER_RO(x);
    else if (TYPEOF(x) == REALSXP)
      doubles = REAL_RO(x);
    else
      internal_error(refusal);
  }

  // Element i as a double: NA_INTEGER becomes NaN.
  double at(R_xlen_t i) const {
    if (ints != nullptr) return ints[i] == NA_INTEGER ? NAN : static_cast<double>(ints[i]);
    return doubles[i];
  }
};

// The whole day of element i of a Date column, a fraction counting its
// whole day; false for a missing day (NA, NaN, an infinity).
inline bool read_day(const number_column &dates, R_xlen_t i, double *day) {
  const double value = dates.at(i);
  if (!std::isfinite(value)) return false;
  *day = std::floor(value);
  return true;
}

// list(<first>, <second>) of two new integer vectors of length n, named;
// the caller protects the list and writes through *first and *second.
inline SEXP integer_pair(const char *first_name, const char *second_name, R_xlen_t n, int **first,
                         int **second) {
  const char *names[] = {first_name, second_name, ""};
  SEXP pair = PROTECT(Rf_mkNamed(VECSXP, names));
  SEXP a = Rf_allocVector(INTSXP, n);
  SET_VECTOR_ELT(pair, 0, a);
  SEXP b = Rf_allocVector(INTSXP, n);
  SET_VECTOR_ELT(pair, 1, b);
  *first = INTEGER(a);
  *second = INTEGER(b);
  UNPROTECT(1);
  return pair;
}

}  // namespace kivund

#endif
