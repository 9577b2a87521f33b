// The loops behind the conversions, one pass each over the input.
//
// On x86-64 the loops run on SSE2, which every x86-64 processor has, so the
// default compiler flags are enough; elsewhere, or when built with
// -DKIVUND_SCALAR_KERNELS, they are plain scalar loops. Both forms give
// results identical to the formulas of week_arith.h, which also finish the
// few elements left over after the last full vector.

#include "week_kernels.h"

#include <cmath>

#include "week_arith.h"

#if defined(__SSE2__) && !defined(KIVUND_SCALAR_KERNELS)
#define KIVUND_USE_SSE2 1
#include <emmintrin.h>
#endif

namespace kivund {

namespace {

#ifdef KIVUND_USE_SSE2

// Week index range whose start day 7w + shift fits in 32 bits and is not
// INT_MIN; every other week, NA included, starts outside 32 bits.
struct week_range {
  int lowest;
  int highest;
};

week_range representable_weeks(int64_t shift) {
  return {static_cast<int>(-floor_div(INT_MAX + shift, 7)),
          static_cast<int>(floor_div(INT_MAX - shift, 7))};
}

// Adding `week_bias` weeks makes every quotient positive, so truncation,
// which SSE2 has, equals the floor, which it lacks. 7 * week_bias exceeds
// 2^31 + 4, and the biased quotients stay below 2^31.
constexpr int week_bias = 306783380;

// Whole-day numbers t within 32 bits: floor(t / 7) as
// trunc((t + 0.5 + 7 * week_bias) / 7) - week_bias, with the division done
// as a product with 1/7. The half day keeps every exact quotient at least
// 1/14 away from a whole number, far more than the product's rounding error
// (below 2e-7 at these magnitudes), so the result is exact.
struct whole_day_divider {
  __m128d offset;
  __m128d seventh = _mm_set1_pd(1.0 / 7.0);
  __m128i bias = _mm_set1_epi32(week_bias);

  explicit whole_day_divider(double shift) : offset(_mm_set1_pd(shift + 0.5 + 7.0 * week_bias)) {}

  // Two weeks, in the low half of the result.
  __m128i weeks(__m128d days) const {
    const __m128d biased = _mm_mul_pd(_mm_add_pd(days, offset), seventh);
    return _mm_sub_epi32(_mm_cvttpd_epi32(biased), bias);
  }
};

// A 64-bit lane mask narrowed to the low two 32-bit lanes.
inline __m128i narrow_mask(__m128d mask) {
  return _mm_shuffle_epi32(_mm_castpd_si128(mask), _MM_SHUFFLE(3, 3, 2, 0));
}

inline __m128i select(__m128i mask, __m128i if_set, __m128i if_clear) {
  return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

// Two weeks of double days, evaluated as floor(((v + 4.0) - f) / 7.0). Whole
// days take the divider; a pair with a fraction, a NaN or a huge value takes
// the true division, floored by truncation less one where that rounded up,
// and NA where the floor leaves (INT_MIN, INT_MAX].
inline __m128i group_double_pair(__m128d days, __m128d firstday,
                                 const whole_day_divider &divider) {
  const __m128d shifted = _mm_sub_pd(_mm_add_pd(days, _mm_set1_pd(4.0)), firstday);
  const __m128i truncated = _mm_cvttpd_epi32(shifted);
  const __m128d whole = _mm_cmpeq_pd(_mm_cvtepi32_pd(truncated), shifted);
  if (_mm_movemask_pd(whole) == 3) return divider.weeks(shifted);

  const __m128d quotient = _mm_div_pd(shifted, _mm_set1_pd(7.0));
  const __m128i toward_zero = _mm_cvttpd_epi32(quotient);
  const __m128d rounded_up = _mm_cmplt_pd(quotient, _mm_cvtepi32_pd(toward_zero));
  const __m128i floored = _mm_add_epi32(toward_zero, narrow_mask(rounded_up));
  const __m128d in_range = _mm_and_pd(_mm_cmpge_pd(quotient, _mm_set1_pd(-2147483647.0)),
                                      _mm_cmplt_pd(quotient, _mm_set1_pd(2147483648.0)));
  return select(narrow_mask(in_range), floored, _mm_set1_epi32(na_int));
}

// The UTC days of two instants, as doubles, as week_from_seconds() has
// them; false when either lies beyond 32-bit days or is NaN.
inline bool utc_days_pair(__m128d seconds, __m128d *days) {
  const __m128d quotient = _mm_mul_pd(seconds, _mm_set1_pd(1.0 / 86400.0));
  const __m128d in_range = _mm_and_pd(_mm_cmpgt_pd(quotient, _mm_set1_pd(-2147483000.0)),
                                      _mm_cmplt_pd(quotient, _mm_set1_pd(2147483000.0)));
  if (_mm_movemask_pd(in_range) != 3) return false;
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d day_length = _mm_set1_pd(86400.0);
  // Truncated, floored, then corrected by the exact products: the
  // product with 1/86400 may be off by one day either way.
  __m128d day = _mm_cvtepi32_pd(_mm_cvttpd_epi32(quotient));
  day = _mm_sub_pd(day, _mm_and_pd(_mm_cmpgt_pd(day, quotient), one));
  const __m128d start = _mm_mul_pd(day, day_length);
  day = _mm_sub_pd(day, _mm_and_pd(_mm_cmpgt_pd(start, seconds), one));
  day = _mm_add_pd(day, _mm_and_pd(_mm_cmple_pd(_mm_add_pd(start, day_length), seconds), one));
  *days = day;
  return true;
}

// Two weeks of instants, as week_from_seconds() has them. Pairs with an
// instant outside the range of 32-bit days, or a NaN, return false and are
// left to the scalar formula.
inline bool group_seconds_pair(__m128d seconds, const whole_day_divider &divider, __m128i *weeks) {
  __m128d day;
  if (!utc_days_pair(seconds, &day)) return false;
  *weeks = divider.weeks(day);
  return true;
}

inline __m128d select_pd(__m128d mask, __m128d if_set, __m128d if_clear) {
  return _mm_or_pd(_mm_and_pd(mask, if_set), _mm_andnot_pd(mask, if_clear));
}

// Two weeks of instants in a zone, as zoned_week() has them; false, leaving
// the pair to it, when either instant's day is outside the table or left to
// the R layer. Every bound is a whole number of seconds, so comparing s with
// it compares floor(s) too: the offset before the day's change holds while
// s < start + change, and the local day is a day later from the next local
// midnight, start - offset + 86400, and a day earlier before this one,
// start - offset.
inline bool group_zoned_pair(__m128d seconds, const ZoneTable &zone,
                             const whole_day_divider &divider, __m128i *weeks) {
  __m128d day;
  if (!utc_days_pair(seconds, &day)) return false;
  const __m128i index =
      _mm_cvttpd_epi32(_mm_sub_pd(day, _mm_set1_pd(static_cast<double>(zone.first_day))));
  const int64_t low = _mm_cvtsi128_si32(index);
  const int64_t high = _mm_cvtsi128_si32(_mm_shuffle_epi32(index, _MM_SHUFFLE(1, 1, 1, 1)));
  if (low < 0 || low >= zone.days || high < 0 || high >= zone.days) return false;
  const double *first = zone.kind_values + 4 * day_kind_number(zone, low);
  const double *second = zone.kind_values + 4 * day_kind_number(zone, high);
  // (change, offset before) and (offset after, unused) of each instant's day.
  const __m128d first_a = _mm_loadu_pd(first), second_a = _mm_loadu_pd(second);
  const __m128d first_b = _mm_loadu_pd(first + 2), second_b = _mm_loadu_pd(second + 2);
  const __m128d change = _mm_unpacklo_pd(first_a, second_a);
  if (_mm_movemask_pd(_mm_cmplt_pd(change, _mm_setzero_pd())) != 0) return false;

  const __m128d day_length = _mm_set1_pd(86400.0);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d start = _mm_mul_pd(day, day_length);
  const __m128d before = _mm_cmplt_pd(seconds, _mm_add_pd(start, change));
  const __m128d offset = select_pd(before, _mm_unpackhi_pd(first_a, second_a),
                                   _mm_unpacklo_pd(first_b, second_b));
  const __m128d wall_start = _mm_sub_pd(start, offset);
  const __m128d later = _mm_cmpge_pd(seconds, _mm_add_pd(wall_start, day_length));
  const __m128d earlier = _mm_cmplt_pd(seconds, wall_start);
  const __m128d local = _mm_sub_pd(_mm_add_pd(day, _mm_and_pd(later, one)), _mm_and_pd(earlier, one));
  *weeks = divider.weeks(local);
  return true;
}

#endif  // KIVUND_USE_SSE2

// One instant by the scalar reference; true when the table left it.
inline bool zoned_week_or_na(const ZoneTable &zone, double s, int firstday, int *week) {
  if (zoned_week(zone, s, firstday, week)) return false;
  *week = na_int;
  return std::isfinite(s);
}

}  // namespace

void group_int_days(const int *days, int *weeks, R_xlen_t n, int firstday) {
  const int64_t shift = 4 - static_cast<int64_t>(firstday);
  R_xlen_t i = 0;
#ifdef KIVUND_USE_SSE2
  // Every int day converts to double exactly, and the divider is exact for
  // all of them; NA is put back afterwards.
  const whole_day_divider divider(static_cast<double>(shift));
  const __m128i na = _mm_set1_epi32(na_int);
  for (; i + 4 <= n; i += 4) {
    const __m128i day = _mm_loadu_si128(reinterpret_cast<const __m128i *>(days + i));
    const __m128i low = divider.weeks(_mm_cvtepi32_pd(day));
    const __m128i high = divider.weeks(_mm_cvtepi32_pd(_mm_unpackhi_epi64(day, day)));
    const __m128i week = _mm_unpacklo_epi64(low, high);
    const __m128i missing = _mm_cmpeq_epi32(day, na);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(weeks + i), select(missing, na, week));
  }
#endif
  for (; i < n; ++i) weeks[i] = week_from_day(days[i], shift);
}

void group_double_days(const double *days, int *weeks, R_xlen_t n, int firstday) {
  const double f = firstday;
  R_xlen_t i = 0;
#ifdef KIVUND_USE_SSE2
  // The divider gets the shift already applied, hence 0 here.
  const whole_day_divider divider(0.0);
  const __m128d fd = _mm_set1_pd(f);
  for (; i + 4 <= n; i += 4) {
    const __m128i low = group_double_pair(_mm_loadu_pd(days + i), fd, divider);
    const __m128i high = group_double_pair(_mm_loadu_pd(days + i + 2), fd, divider);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(weeks + i), _mm_unpacklo_epi64(low, high));
  }
#endif
  for (; i < n; ++i) weeks[i] = week_from_day_double(days[i], f);
}

void group_utc_seconds(const double *seconds, int *weeks, R_xlen_t n, int firstday) {
  const double f = firstday;
  R_xlen_t i = 0;
#ifdef KIVUND_USE_SSE2
  const whole_day_divider divider(4.0 - f);
  for (; i + 2 <= n; i += 2) {
    __m128i pair;
    if (group_seconds_pair(_mm_loadu_pd(seconds + i), divider, &pair)) {
      _mm_storel_epi64(reinterpret_cast<__m128i *>(weeks + i), pair);
    } else {
      weeks[i] = week_from_seconds(seconds[i], f);
      weeks[i + 1] = week_from_seconds(seconds[i + 1], f);
    }
  }
#endif
  for (; i < n; ++i) weeks[i] = week_from_seconds(seconds[i], f);
}

// Each instant costs one look-up in a table small enough to stay in cache,
// and no branch that random instants would mispredict.
R_xlen_t group_zoned_seconds(const double *seconds, int *weeks, R_xlen_t n, int firstday,
                             const ZoneTable &zone) {
  R_xlen_t left = 0;
  R_xlen_t i = 0;
#ifdef KIVUND_USE_SSE2
  const whole_day_divider divider(4.0 - firstday);
  for (; i + 2 <= n; i += 2) {
    __m128i pair;
    if (group_zoned_pair(_mm_loadu_pd(seconds + i), zone, divider, &pair)) {
      _mm_storel_epi64(reinterpret_cast<__m128i *>(weeks + i), pair);
    } else {
      left += zoned_week_or_na(zone, seconds[i], firstday, weeks + i);
      left += zoned_week_or_na(zone, seconds[i + 1], firstday, weeks + i + 1);
    }
  }
#endif
  for (; i < n; ++i) left += zoned_week_or_na(zone, seconds[i], firstday, weeks + i);
  return left;
}

void week_start_days(const int *weeks, int *days, R_xlen_t n, int firstday) {
  const int64_t shift = static_cast<int64_t>(firstday) - 4;
  R_xlen_t i = 0;
#ifdef KIVUND_USE_SSE2
  // Inside the representable range 7w + shift fits in 32 bits, so the
  // wrapping 32-bit sum equals it; outside it, NA.
  const week_range range = representable_weeks(shift);
  const __m128i below = _mm_set1_epi32(range.lowest - 1);
  const __m128i above = _mm_set1_epi32(range.highest + 1);
  const __m128i shift32 = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(firstday) - 4u));
  const __m128i na = _mm_set1_epi32(na_int);
  for (; i + 4 <= n; i += 4) {
    const __m128i week = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weeks + i));
    const __m128i inside =
        _mm_and_si128(_mm_cmpgt_epi32(week, below), _mm_cmplt_epi32(week, above));
    const __m128i day = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(week, 3), week), shift32);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(days + i), select(inside, day, na));
  }
#endif
  for (; i < n; ++i) days[i] = day_from_week(weeks[i], shift);
}

}  // namespace kivund
