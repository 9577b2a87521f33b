#ifndef KIVUND_WHOLE_NUMBERS_H
#define KIVUND_WHOLE_NUMBERS_H

// Whole numbers that users pass (years, week numbers, seasons, shifts), read
// element by element from an integer or double vector.

#include <climits>
#include <cmath>
#include <cstdint>

#include "checked_result.h"
#include "kivund.h"

namespace kivund {

// A whole number read from an integer or double vector, recycled.
struct whole_number_reader {
  const int *ints = nullptr;
  const double *doubles = nullptr;
  R_xlen_t count = 0;

  explicit whole_number_reader(SEXP x) : count(XLENGTH(x)) {
    if (TYPEOF(x) == INTSXP)
      ints = INTEGER_RO(x);
    else if (TYPEOF(x) == REALSXP)
      doubles = REAL_RO(x);
    else
      kivund::internal_error("INTERNAL ERROR: a kivund routine was given non-numeric whole numbers.");
  }

  // Element i (recycled when the vector has one element). Returns
  // problem::none with *missing set for NA, or a problem for a fraction, an
  // infinity or a magnitude beyond `limit`.
  problem read(R_xlen_t i, int64_t limit, int64_t *value, bool *missing) const {
    const R_xlen_t at = count == 1 ? 0 : i;
    *missing = false;
    if (ints != nullptr) {
      const int v = ints[at];
      if (v == NA_INTEGER) {
        *missing = true;
        return problem::none;
      }
      if (v > limit || v < -limit) return problem::out_of_range;
      *value = v;
      return problem::none;
    }
    const double v = doubles[at];
    if (std::isnan(v)) {
      *missing = true;
      return problem::none;
    }
    if (!std::isfinite(v) || v != std::trunc(v)) return problem::not_whole;
    if (v > static_cast<double>(limit) || v < -static_cast<double>(limit))
      return problem::out_of_range;
    *value = static_cast<int64_t>(v);
    return problem::none;
  }
};

// A week index that fits in 32 bits and is not R's NA.
inline bool fits_week(int64_t week) { return week > INT_MIN && week <= INT_MAX; }

}  // namespace kivund

#endif
