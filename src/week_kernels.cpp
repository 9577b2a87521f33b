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

// A 64-bit lane mask or count narrowed to the low two 32-bit lanes.
inline __m128i narrow_lanes(__m128i lanes) { return _mm_shuffle_epi32(lanes, _MM_SHUFFLE(3, 3, 2, 0)); }

// A zone's instants are grouped a block at a time, in three passes whose
// chains of dependent steps are short, so that the processor works on many
// instants at once: each instant's UTC day, the zone's offset on that day,
// then the local day and its week. Days are numbered within the zone's
// table from 1 (day 0 is the day before its first), so that every day the
// table describes has a positive number, which truncation floors.
constexpr R_xlen_t zone_block = 256;

struct zone_pass_constants {
  __m128d origin;        // first_day - 1, the table's day 0
  __m128d origin_start;  // 86400 * (first_day - 1), its first second
  whole_day_divider divider;

  zone_pass_constants(const ZoneTable &zone, int firstday)
      : origin(_mm_set1_pd(static_cast<double>(zone.first_day - 1))),
        origin_start(_mm_set1_pd(86400.0 * static_cast<double>(zone.first_day - 1))),
        // zoned_pass_weeks() gives each local day as its table number
        // plus one, which is the day count less first_day - 2.
        divider(4.0 - firstday + static_cast<double>(zone.first_day - 2)) {}
};

// The table numbers of the UTC days of two instants, exact: the quotient
// by 86400 may round across a midnight, which comparisons with the exact
// midnight put right. NaN and instants beyond 32-bit days give INT_MIN or
// INT_MIN plus or minus one, outside every table.
inline __m128i table_days_pair(__m128d seconds, const zone_pass_constants &c) {
  const __m128d day_length = _mm_set1_pd(86400.0);
  const __m128d approximate = _mm_sub_pd(_mm_mul_pd(seconds, _mm_set1_pd(1.0 / 86400.0)), c.origin);
  const __m128i truncated = _mm_cvttpd_epi32(approximate);
  const __m128d start =
      _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(truncated), day_length), c.origin_start);
  // All-ones lanes (-1) where the day is one too late or one too early. With
  // 1/86400 rounded to nearest only the first arises (the product rounds up
  // onto a midnight, never down below one); the second keeps the floor from
  // hanging on how the constant rounds.
  const __m128i late = _mm_castpd_si128(_mm_cmpgt_pd(start, seconds));
  const __m128i early = _mm_castpd_si128(_mm_cmple_pd(_mm_add_pd(start, day_length), seconds));
  return _mm_add_epi32(truncated, narrow_lanes(_mm_sub_epi64(late, early)));
}

// Two weeks of instants on table days with one offset all day. The local
// day is floor((floor(s) + offset) / 86400) = day + floor((r + offset) /
// 86400) with r = s - start of the UTC day in [0, 86400), and r + offset in
// (-86400, 172800): the day before, unless s has reached the UTC day's
// start less the offset, and the day after once it is a day past that.
// Those bounds are whole seconds, so comparing s with them compares
// floor(s) too.
inline __m128i zoned_pass_weeks(__m128d seconds, __m128i day, __m128i offset,
                                const zone_pass_constants &c) {
  const __m128d day_length = _mm_set1_pd(86400.0);
  const __m128d start = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(day), day_length), c.origin_start);
  const __m128d wall = _mm_sub_pd(start, _mm_cvtepi32_pd(offset));
  const __m128i reached = _mm_castpd_si128(_mm_cmpge_pd(seconds, wall));
  const __m128i passed = _mm_castpd_si128(_mm_cmpge_pd(seconds, _mm_add_pd(wall, day_length)));
  // day - 1 + (reached + passed), with the - 1 left to the divider.
  const __m128i local = _mm_sub_epi32(day, narrow_lanes(_mm_add_epi64(reached, passed)));
  return c.divider.weeks(_mm_cvtepi32_pd(local));
}

#endif  // KIVUND_USE_SSE2

// One instant by the scalar reference; true when the table left it.
inline bool zoned_week_or_na(const ZoneTable &zone, double s, int firstday, int *week) {
  if (zoned_week(zone, s, firstday, week)) return false;
  *week = na_int;
  return std::isfinite(s);
}

#ifdef KIVUND_USE_SSE2

// One block of at most zone_block instants (an even number but for the
// last block); returns how many finite instants the table left.
R_xlen_t group_zoned_block(const double *seconds, int *weeks, R_xlen_t m, int firstday,
                           const ZoneTable &zone, const zone_pass_constants &c) {
  int days[zone_block];
  int offsets[zone_block];
  const R_xlen_t pairs = m - m % 2;
  for (R_xlen_t j = 0; j < pairs; j += 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(days + j),
                     table_days_pair(_mm_loadu_pd(seconds + j), c));
  }
  // Unsigned, a day before the table wraps past its end.
  const uint64_t table_days = static_cast<uint64_t>(zone.days);
  for (R_xlen_t j = 0; j < pairs; ++j) {
    const uint64_t index = static_cast<uint64_t>(static_cast<int64_t>(days[j]) - 1);
    offsets[j] = index < table_days
                     ? zone.steady_offsets[day_kind_number(zone, static_cast<int64_t>(index))]
                     : na_int;
  }
  R_xlen_t left = 0;
  const __m128i na = _mm_set1_epi32(na_int);
  for (R_xlen_t j = 0; j < pairs; j += 2) {
    const __m128i offset = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(offsets + j));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi32(offset, na)) & 0xff) != 0) {
      left += zoned_week_or_na(zone, seconds[j], firstday, weeks + j);
      left += zoned_week_or_na(zone, seconds[j + 1], firstday, weeks + j + 1);
      continue;
    }
    const __m128i day = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(days + j));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(weeks + j),
                     zoned_pass_weeks(_mm_loadu_pd(seconds + j), day, offset, c));
  }
  if (pairs < m) left += zoned_week_or_na(zone, seconds[pairs], firstday, weeks + pairs);
  return left;
}

#endif  // KIVUND_USE_SSE2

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

R_xlen_t group_zoned_seconds(const double *seconds, int *weeks, R_xlen_t n, int firstday,
                             const ZoneTable &zone) {
  R_xlen_t left = 0;
#ifdef KIVUND_USE_SSE2
  if (zone.days > 0 && zone.days < INT_MAX) {
    const zone_pass_constants constants(zone, firstday);
    for (R_xlen_t i = 0; i < n; i += zone_block) {
      const R_xlen_t m = n - i < zone_block ? n - i : zone_block;
      left += group_zoned_block(seconds + i, weeks + i, m, firstday, zone, constants);
    }
    return left;
  }
#endif
  for (R_xlen_t i = 0; i < n; ++i) left += zoned_week_or_na(zone, seconds[i], firstday, weeks + i);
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

void week_days_covered(const int *weeks, int *covered, R_xlen_t n, int firstday,
                       const double *from, R_xlen_t n_from, const double *to, R_xlen_t n_to) {
  // In doubles the first day 7w + f - 4 is exact for every 32-bit week, and
  // an infinite bound needs no case of its own.
  const double shift = static_cast<double>(firstday) - 4.0;
  // A fractional day count is a time within its day, which counts whole.
  // floor() is a library call on plain x86-64: a single bound is floored
  // once.
  const bool one_from = n_from == 1, one_to = n_to == 1;
  const double from_day = one_from ? std::floor(from[0]) : 0.0;
  const double to_day = one_to ? std::floor(to[0]) : 0.0;
  for (R_xlen_t i = 0; i < n; ++i) {
    if (weeks[i] == na_int) {
      covered[i] = na_int;
      continue;
    }
    const double first = 7.0 * weeks[i] + shift, last = first + 6.0;
    const double start = one_from ? from_day : std::floor(from[i]);
    const double end = one_to ? to_day : std::floor(to[i]);
    const double lo = start > first ? start : first;
    const double hi = end < last ? end : last;
    covered[i] = hi < lo ? 0 : static_cast<int>(hi - lo) + 1;
  }
}

}  // namespace kivund
