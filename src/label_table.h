#ifndef KIVUND_LABEL_TABLE_H
#define KIVUND_LABEL_TABLE_H

// A character vector of one label per week, NA for NA. Week columns repeat
// a few distinct weeks many times: where the weeks span no more than about
// one slot per element, each distinct week is labelled once and its string
// shared. The strings in the table stay reachable through the result, where
// each is stored as soon as it is made.
//
// `label(w)` returns a new CHARSXP for week w; it may allocate (and so raise
// an R error), so the callable must be trivially destructible, as lambdas
// capturing by reference are.

#include <climits>
#include <cstdint>
#include <cstring>

#include <R.h>
#include <Rinternals.h>

namespace kivund {

template <typename Label>
SEXP week_label_vector(const int *weeks, R_xlen_t n, Label label) {
  int lowest = INT_MAX, highest = INT_MIN;
  for (R_xlen_t i = 0; i < n; ++i) {
    const int w = weeks[i];
    if (w == NA_INTEGER) continue;
    if (w < lowest) lowest = w;
    if (w > highest) highest = w;
  }

  SEXP labels = PROTECT(Rf_allocVector(STRSXP, n));
  SEXP *table = nullptr;
  if (highest >= lowest) {
    const int64_t span = static_cast<int64_t>(highest) - lowest + 1;
    if (span <= n + 1024) {
      table = reinterpret_cast<SEXP *>(R_alloc(static_cast<size_t>(span), sizeof(SEXP)));
      std::memset(table, 0, static_cast<size_t>(span) * sizeof(SEXP));
    }
  }
  for (R_xlen_t i = 0; i < n; ++i) {
    const int w = weeks[i];
    if (w == NA_INTEGER) {
      SET_STRING_ELT(labels, i, NA_STRING);
    } else if (table != nullptr) {
      SEXP &slot = table[static_cast<int64_t>(w) - lowest];
      if (slot == nullptr) slot = label(w);
      SET_STRING_ELT(labels, i, slot);
    } else {
      SET_STRING_ELT(labels, i, label(w));
    }
  }
  UNPROTECT(1);
  return labels;
}

}  // namespace kivund

#endif
