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
constexpr int64_t floor_div(int64_t num, int64_t den) {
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

// floor(((day + 4.0) - firstday) / 7.0), evaluated in exactly this order in
// double precision, so that fractional and huge day counts group as that
// formula says. NaN, infinities and weeks outside the 32-bit range (INT_MIN
// included, which reads as NA) give NA.
//
// The floor lies in (INT_MIN, INT_MAX] exactly when the quotient lies in
// [-2147483647, 2147483648); inside that range the conversion to int is
// defined, and truncation less one where it rounded up is the floor (without
// a call to floor(), which x86-64 cannot inline by default).
inline int week_from_day_double(double day, double firstday) {
  const double quotient = ((day + 4.0) - firstday) / 7.0;
  if (!(quotient >= -2147483647.0 && quotient < 2147483648.0)) return na_int;
  const int toward_zero = static_cast<int>(quotient);
  return quotient < toward_zero ? toward_zero - 1 : toward_zero;
}

// The week of the UTC calendar day of an instant, `seconds` since
// 1970-01-01 00:00 UTC: day floor(floor(seconds) / 86400), whole seconds
// first as POSIXlt counts them (the same day as floor(seconds / 86400) in
// exact arithmetic), then that day's week. NaN and infinities give NA.
//
// The day is found by a truncated quotient and corrected with exact
// products: for a whole day number k below 2^31 in magnitude, 86400k is
// exact, and k is the day exactly when 86400k <= seconds < 86400(k + 1).
// Farther days (weeks reach about 1.5e10 days) take floor() on whole
// seconds, whose quotients by 86400 never round across a whole number there.
inline int week_from_seconds(double seconds, double firstday) {
  const double quotient = seconds / 86400.0;
  if (!(quotient > -2147483000.0 && quotient < 2147483000.0)) {
    if (std::isnan(quotient) || std::isinf(seconds)) return na_int;
    return week_from_day_double(std::floor(std::floor(seconds) / 86400.0), firstday);
  }
  double day = static_cast<double>(static_cast<int>(quotient));
  if (day > quotient) day -= 1.0;
  const double start = day * 86400.0;
  if (start > seconds)
    day -= 1.0;
  else if (start + 86400.0 <= seconds)
    day += 1.0;
  return week_from_day_double(day, firstday);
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
