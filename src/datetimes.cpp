// Date-times (seconds since 1970-01-01 00:00 UTC) grouped into weeks by
// their calendar date: in UTC by arithmetic alone, in other zones with the
// zone's offsets as the R layer learns them from R itself (a zone table);
// and back, each local midnight as an instant.
//
// The calendar date of an instant s whose zone is `offset` seconds ahead of
// UTC is floor((floor(s) + offset) / 86400): whole seconds first, as R's
// POSIXlt conversion counts them, so that an instant a fraction of a second
// before midnight stays on its day.

#include <climits>
#include <array>
#include <cmath>
#include <cstdint>

#include "calendar.h"
#include "checked_result.h"
#include "kivund.h"
#include "week_arith.h"
#include "week_kernels.h"
#include "zone_table.h"

namespace kivund {
namespace {

constexpr double seconds_per_day = 86400.0;

// floor(floor(s) / 86400) for finite s; whole seconds divide exactly enough
// that the floor of the quotient is the true one.
inline double utc_day(double seconds) { return std::floor(std::floor(seconds) / seconds_per_day); }

const double *checked_seconds(SEXP x) {
  if (TYPEOF(x) != REALSXP) kivund::internal_error("INTERNAL ERROR: date-times must be double-stored here.");
  return REAL_RO(x);
}

}  // namespace
}  // namespace kivund

namespace kivund {
namespace {

// Only a bug in the R layer can give a malformed table; checking it here
// keeps every index and sum below in range.
ZoneTable checked_zone(SEXP zone) {
  if (TYPEOF(zone) != VECSXP || XLENGTH(zone) != 3)
    internal_error("INTERNAL ERROR: a zone table must be a list of three vectors.");
  SEXP first = VECTOR_ELT(zone, 0), day_kinds = VECTOR_ELT(zone, 1), kinds = VECTOR_ELT(zone, 2);
  if (TYPEOF(first) != REALSXP || XLENGTH(first) != 1 || TYPEOF(day_kinds) != RAWSXP ||
      XLENGTH(day_kinds) % 2 != 0 || TYPEOF(kinds) != INTSXP || XLENGTH(kinds) % 3 != 0)
    internal_error("INTERNAL ERROR: a zone table holds vectors of the wrong types.");
  const double day0 = REAL_RO(first)[0];
  if (!(std::fabs(day0) < 1e8 && day0 == std::floor(day0)))
    internal_error("INTERNAL ERROR: a zone table starts on no whole day.");
  const R_xlen_t n_kinds = XLENGTH(kinds) / 3;
  // Freed by R when the routine returns.
  int *steady = reinterpret_cast<int *>(R_alloc(static_cast<size_t>(n_kinds), sizeof(int)));
  const ZoneTable table{static_cast<int64_t>(day0), XLENGTH(day_kinds) / 2, RAW(day_kinds),
                        INTEGER_RO(kinds), steady};
  for (R_xlen_t k = 0; k < n_kinds; ++k) {
    const int *kind = table.kinds + 3 * k;
    if (kind[0] < unknown_day || kind[0] > 86400 || kind[1] <= -86400 || kind[1] >= 86400 ||
        kind[2] <= -86400 || kind[2] >= 86400)
      internal_error("INTERNAL ERROR: a zone table describes a day out of range.");
    steady[k] = kind[0] == 86400 ? kind[1] : NA_INTEGER;
  }
  // The highest kind named, found without a branch in the loop.
  int highest = 0;
  for (R_xlen_t d = 0; d < table.days; ++d) {
    const int k = day_kind_number(table, d);
    highest = k > highest ? k : highest;
  }
  if (table.days > 0 && highest >= n_kinds)
    internal_error("INTERNAL ERROR: a zone table names a kind of day it lacks.");
  return table;
}

// The first instant of the local day `day` (a Date's day count): the second
// t at which the clocks show midnight starting it, t + offset(t) = 86400 *
// day, or, where they skip midnight, the change at which they jump past it;
// where they show midnight twice, the earlier. Offsets stay within a day, so
// t lies on the UTC day before, of or after `day`, and each part of those
// days with one offset gives at most one candidate. NA where the zone skips
// the whole day, or when the table does not describe all three days.
inline double zoned_midnight(const ZoneTable &zone, double day) {
  const double d = day - static_cast<double>(zone.first_day);
  if (!(d >= 1 && d + 2 <= static_cast<double>(zone.days) && day == std::floor(day))) return NA_REAL;
  const int64_t wall = 86400 * static_cast<int64_t>(day);
  int64_t first = 0;
  bool found = false;
  const auto take = [&](int64_t t) {
    if (!found || t < first) first = t;
    found = true;
  };
  for (int64_t u = static_cast<int64_t>(d) - 1; u <= static_cast<int64_t>(d) + 1; ++u) {
    const int *entry = day_kind(zone, u);
    if (entry[0] == unknown_day) return NA_REAL;
    const int64_t start = 86400 * (zone.first_day + u);
    const int64_t before = wall - entry[1] - start;  // second of day u, at the first offset
    if (before >= 0 && before < entry[0]) take(start + before);
    const int64_t after = wall - entry[2] - start;
    if (after >= entry[0] && after < 86400) take(start + after);
    // A change that moves the clocks from the day before into this day, past
    // its midnight (not past the whole day, as Samoa's did on 2011-12-30).
    const int64_t change = start + entry[0];
    if (entry[0] < 86400 && change + entry[1] <= wall && change + entry[2] > wall &&
        change + entry[2] < wall + 86400)
      take(change);
  }
  return found ? static_cast<double>(first) : NA_REAL;
}

// The day numbers of the first of each month of the POSIXlt years (from
// 1900) month_table_first_year onwards, the years nearly every POSIXlt
// holds; other years take the calendar arithmetic. Computed by the
// compiler, so the library holds no table it fills at run time.
constexpr int month_table_first_year = -100;
constexpr int month_table_years = 401;

constexpr std::array<int, 12 * month_table_years> make_month_starts() {
  std::array<int, 12 * month_table_years> starts{};
  for (int row = 0; row < month_table_years; ++row) {
    for (int m = 0; m < 12; ++m)
      starts[static_cast<std::size_t>(12 * row + m)] =
          static_cast<int>(days_from_civil(1900 + month_table_first_year + row, m + 1, 1));
  }
  return starts;
}

constexpr std::array<int, 12 * month_table_years> month_start_days = make_month_starts();

inline const int *month_starts() { return month_start_days.data(); }

// `value` (protected by the caller) with the positions (1-based, doubles so
// that long vectors fit) of the `count` elements for which `missed` holds as
// its attribute "unresolved", when there are any. The value itself is what
// the routine returns, so that R can dress it as weeks without a copy.
template <typename Missed>
SEXP with_unresolved(SEXP value, R_xlen_t n, R_xlen_t count, Missed missed) {
  if (count == 0) return value;
  SEXP positions = PROTECT(Rf_allocVector(REALSXP, count));
  double *at = REAL(positions);
  R_xlen_t next = 0;
  for (R_xlen_t i = 0; i < n && next < count; ++i) {
    if (missed(i)) at[next++] = static_cast<double>(i + 1);
  }
  Rf_setAttrib(value, Rf_install("unresolved"), positions);
  UNPROTECT(1);
  return value;
}

}  // namespace
}  // namespace kivund

extern "C" {

SEXP group_utc_seconds(SEXP x, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  const double *seconds = kivund::checked_seconds(x);
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  kivund::group_utc_seconds(seconds, INTEGER(result), n, f);
  UNPROTECT(1);
  return result;
}

// c(first, last) UTC day of the finite instants, or an empty vector when
// there are none.
SEXP utc_day_span(SEXP x) {
  const double *seconds = kivund::checked_seconds(x);
  const R_xlen_t n = XLENGTH(x);
  double lowest = R_PosInf, highest = R_NegInf;
  for (R_xlen_t i = 0; i < n; ++i) {
    const double s = seconds[i];
    if (!std::isfinite(s)) continue;
    const double day = kivund::utc_day(s);
    if (day < lowest) lowest = day;
    if (day > highest) highest = day;
  }
  if (lowest > highest) return Rf_allocVector(REALSXP, 0);
  SEXP span = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(span)[0] = lowest;
  REAL(span)[1] = highest;
  UNPROTECT(1);
  return span;
}

// Week of the local day of each instant the zone table describes; finite
// instants it does not are left NA and listed (attribute "unresolved") for
// the R layer.
SEXP group_zoned_seconds(SEXP x, SEXP zone, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  const double *seconds = kivund::checked_seconds(x);
  const kivund::ZoneTable table = kivund::checked_zone(zone);
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  const R_xlen_t unresolved = kivund::group_zoned_seconds(seconds, INTEGER(result), n, f, table);
  kivund::with_unresolved(result, n, unresolved, [&](R_xlen_t i) {
    int64_t local = 0;
    return std::isfinite(seconds[i]) && !kivund::zoned_day(table, seconds[i], &local);
  });
  UNPROTECT(1);
  return result;
}

// Weeks of the dates a POSIXlt holds in its fields (day of the month, month
// from 0, year from 1900; as many of each), as R's own conversion to Date
// reads them: months and days beyond their ranges carry over, and a day of
// the month beyond a million, or any NA, gives NA.
SEXP group_posixlt_dates(SEXP mday, SEXP mon, SEXP year, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(mday) != INTSXP || TYPEOF(mon) != INTSXP || TYPEOF(year) != INTSXP ||
      XLENGTH(mon) != XLENGTH(mday) || XLENGTH(year) != XLENGTH(mday))
    kivund::internal_error("INTERNAL ERROR: group_posixlt_dates takes three integer fields of one length.");
  const int *day_of_month = INTEGER_RO(mday), *month = INTEGER_RO(mon), *years = INTEGER_RO(year);
  const R_xlen_t n = XLENGTH(mday);
  const int *starts = kivund::month_starts();
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
  for (R_xlen_t i = 0; i < n; ++i) {
    const int d = day_of_month[i], m = month[i], y = years[i];
    // NA is INT_MIN: out of every range below.
    if (d < -1000000 || d > 1000000) {
      weeks[i] = NA_INTEGER;
      continue;
    }
    const unsigned row = static_cast<unsigned>(y) - static_cast<unsigned>(kivund::month_table_first_year);
    int64_t day;
    if (row < static_cast<unsigned>(kivund::month_table_years) && static_cast<unsigned>(m) < 12u) {
      day = starts[12 * row + static_cast<unsigned>(m)] + int64_t{d} - 1;
    } else if (m == NA_INTEGER || y == NA_INTEGER) {
      weeks[i] = NA_INTEGER;
      continue;
    } else {
      const int64_t carried = kivund::floor_div(m, 12);
      day = kivund::days_from_civil(int64_t{y} + 1900 + carried,
                                    static_cast<int>(m - 12 * carried) + 1, 1) + d - 1;
    }
    weeks[i] = kivund::week_from_day_double(static_cast<double>(day), f);
  }
  UNPROTECT(1);
  return result;
}

// The first instant of each day (a Date's day count) in the zone, as
// zoned_midnight() finds it. Days the zone skips whole, or that lie near no
// part of the span, are left NA and listed (attribute "unresolved") for the
// R layer; missing days stay NA.
SEXP zoned_midnights(SEXP days, SEXP zone) {
  if (TYPEOF(days) != REALSXP)
    kivund::internal_error("INTERNAL ERROR: zoned_midnights takes double day counts.");
  const kivund::ZoneTable table = kivund::checked_zone(zone);
  const double *day = REAL_RO(days);
  const R_xlen_t n = XLENGTH(days);
  SEXP result = PROTECT(Rf_allocVector(REALSXP, n));
  double *instants = REAL(result);
  R_xlen_t unresolved = 0;
  for (R_xlen_t i = 0; i < n; ++i) {
    instants[i] = kivund::zoned_midnight(table, day[i]);
    if (ISNAN(instants[i]) && !ISNAN(day[i])) ++unresolved;
  }
  kivund::with_unresolved(result, n, unresolved,
                          [&](R_xlen_t i) { return ISNAN(instants[i]) && !ISNAN(day[i]); });
  UNPROTECT(1);
  return result;
}

}  // extern "C"
