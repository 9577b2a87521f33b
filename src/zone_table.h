#ifndef KIVUND_ZONE_TABLE_H
#define KIVUND_ZONE_TABLE_H

#include <cstdint>

#include <Rinternals.h>

#include "week_arith.h"

// A zone's offsets over a span of UTC days, as the R layer learns them:
// list(first_day, day_kinds, kinds). Each kind of day is three numbers in
// `kinds`: the second of the day at which the zone's offset changes (86400
// when it holds all day; -1 when the R layer could not describe the day,
// whose instants it then answers itself), the offset (seconds ahead of UTC)
// before that second and the offset from it on. `day_kinds` gives the kind
// of UTC day first_day + d as a 16-bit number, low byte first, at bytes 2d
// and 2d + 1. Transitions lie days apart, so one change per UTC day
// describes every zone, and a zone has few kinds of day: a day without a
// change is one of a handful, so the day table stays small enough to be
// read from cache at random.
namespace kivund {

struct ZoneTable {
  int64_t first_day;
  R_xlen_t days;
  const unsigned char *day_kinds;
  const int *kinds;
  // For kernels that only take the common case: the offset of each kind of
  // day that keeps one offset all day through, NA_INTEGER for the others.
  const int *steady_offsets;
};

constexpr int unknown_day = -1;

inline int day_kind_number(const ZoneTable &zone, int64_t d) {
  const unsigned char *bytes = zone.day_kinds + 2 * d;
  return bytes[0] | (bytes[1] << 8);
}

inline const int *day_kind(const ZoneTable &zone, int64_t d) {
  return zone.kinds + 3 * day_kind_number(zone, d);
}

// The local calendar day of instant s, floor((floor(s) + offset) / 86400)
// as R's POSIXlt conversion reads it; false for NaN and for instants outside
// the span or on a day the table leaves to the R layer.
inline bool zoned_day(const ZoneTable &zone, double s, int64_t *local) {
  const double lo = static_cast<double>(zone.first_day) * 86400.0;
  const double hi = static_cast<double>(zone.first_day + zone.days) * 86400.0;
  if (!(s >= lo && s < hi)) return false;
  // Whole seconds since the span's start, never negative: the divisions
  // below are unsigned, and the floors take no branch that random data
  // would mispredict.
  int64_t t = static_cast<int64_t>(s);
  t -= static_cast<double>(t) > s;
  const uint64_t since = static_cast<uint64_t>(t - 86400 * zone.first_day);
  const uint64_t d = since / 86400;
  const int64_t second = static_cast<int64_t>(since - 86400 * d);
  const int *entry = day_kind(zone, static_cast<int64_t>(d));
  if (entry[0] == unknown_day) return false;
  // Within (-86400, 172800): a day before, the same day or a day after.
  const int64_t wall = second + (second < entry[0] ? entry[1] : entry[2]);
  *local = zone.first_day + static_cast<int64_t>(d) + (wall >= 86400) - (wall < 0);
  return true;
}

// The week of an instant in the zone, or false as zoned_day() has it: the
// scalar reference for the kernel, which also finishes what it leaves.
inline bool zoned_week(const ZoneTable &zone, double s, int firstday, int *week) {
  int64_t local = 0;
  if (!zoned_day(zone, s, &local)) return false;
  // floor((local + 4 - firstday) / 7), made unsigned by a bias of whole
  // weeks so that the division takes no branch.
  constexpr int64_t bias = int64_t{7} << 40;
  *week = static_cast<int>(
      static_cast<int64_t>(static_cast<uint64_t>(local + 4 - firstday + bias) / 7) - bias / 7);
  return true;
}

}  // namespace kivund

#endif
