#ifndef KIVUND_WEEK_KERNELS_H
#define KIVUND_WEEK_KERNELS_H

// Whole-vector loops over raw pointers. They call no R API (only R's length
// type is borrowed), so the routines in conversions.cpp own every allocation,
// check and error.

#include <Rinternals.h>

#include "zone_table.h"

namespace kivund {

// Week index of each day, on the grid of firstday f (1..7).
void group_int_days(const int *days, int *weeks, R_xlen_t n, int firstday);
void group_double_days(const double *days, int *weeks, R_xlen_t n, int firstday);

// Week of the UTC day of each instant (seconds since 1970-01-01 UTC).
void group_utc_seconds(const double *seconds, int *weeks, R_xlen_t n, int firstday);

// Week of the local day of each instant in a zone, NA where the table does
// not describe the instant's day; returns how many finite instants it left.
R_xlen_t group_zoned_seconds(const double *seconds, int *weeks, R_xlen_t n, int firstday,
                             const ZoneTable &zone);

// First day of each week, on the grid of any non-missing firstday.
void week_start_days(const int *weeks, int *days, R_xlen_t n, int firstday);

// How many of each week's seven days lie within from[i]..to[i], 0 to 7, NA
// for a missing week. The bounds are day counts (a fraction counts its whole
// day; an infinity leaves that side open), never NaN, each of length 1
// (recycled) or n.
void week_days_covered(const int *weeks, int *covered, R_xlen_t n, int firstday,
                       const double *from, R_xlen_t n_from, const double *to, R_xlen_t n_to);

}  // namespace kivund

#endif
