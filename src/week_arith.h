#ifndef KIVUND_WEEK_ARITH_H
#define KIVUND_WEEK_ARITH_H

// Per-element week arithmetic: the exact reference for every kernel.
//
// On the week grid of firstday f, week w covers days 7w + f - 4 through
// 7w + f + 2, so day d lies in week floor((d + 4 - f) / 7) and week w starts
// on day 7w + f - 4. Integer formulas run in 64 bits so that no step can
// overflow; only the final value is brought back to 32 bits.

#include <climits>
#include <cmath>
#include <cstdint>

namespace kivund {

// R's missing integer; R defines NA_INTEGER as INT_MIN. A plain constant lets
// the kernels stay free of R's headers.
constexpr int na_int = INT_MIN;

// Quotient rounded toward negative infinity, for a positive divisor.
inline int64_t floor_div(int64_t num, int64_t den) {
  int64_t q = num / den;
  if (num % den < 0) --q;
  return q;
}

// `shift` is 4 - f. The caller keeps f within 1..7, so the quotient always
// fits in 32 bits.
inline int week_from_day(int day, int64_t shift) {
  if (day == na_int) return na_int;
  return static_cast<int>(floor_div(static_cast<int64_t>(day) + shift, 7));
}

// Evaluated in exactly this order, in double precision, so that fractional
// and huge day counts group as the plain formula says. NaN, infinities and
// weeks outside the 32-bit range (INT_MIN included, which reads as NA) give
// NA; the range test comes before the conversion, which is undefined for
// values an int cannot hold.
inline int week_from_day_double(double day, double firstday) {
  const double week = std::floor(((day + 4.0) - firstday) / 7.0);
  if (week > -2147483648.0 && week <= 2147483647.0) return static_cast<int>(week);
  return na_int;
}

// `shift` is f - 4. A start day that does not fit in 32 bits, or that lands
// on INT_MIN, cannot be told from NA, so it becomes NA.
inline int day_from_week(int week, int64_t shift) {
  if (week == na_int) return na_int;
  const int64_t day = 7 * static_cast<int64_t>(week) + shift;
  if (day > INT_MIN && day <= INT_MAX) return static_cast<int>(day);
  return na_int;
}

}  // namespace kivund

#endif
