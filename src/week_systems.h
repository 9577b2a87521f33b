#ifndef KIVUND_WEEK_SYSTEMS_H
#define KIVUND_WEEK_SYSTEMS_H

// Week numbers as other software writes them, one (year, number) at a time:
// the days each names, the reference for the loops in conventions.cpp.
//
// Three ways of numbering the weeks of a year, each on the weeks that start
// on weekday f (1 Monday ... 7 Sunday):
//
// - grid: the whole weeks of the week grid, labelled by the year that holds
//   their fourth day (ISO weeks for f = 1, MMWR weeks for f = 7). A year has
//   52 or 53 of them.
// - weeknum: Excel's WEEKNUM(). Week 1 is the week that holds 1 January, and
//   the weeks are cut at both ends of the calendar year, so week 1 and the
//   last week may be short (down to one day). A year has 53 or 54.
// - strftime: strftime's %U (f = 7) and %W (f = 1). Week 1 starts on the
//   year's first weekday f and the days before it are week 0 (none when the
//   year starts on weekday f); the weeks are cut at 31 December. Weeks 0 to
//   52 or 53.
//
// The year of the two partial numberings is the calendar year.

#include <algorithm>
#include <cstdint>

#include "calendar.h"
#include "week_arith.h"

namespace kivund {

enum class numbering : int { grid = 0, weeknum = 1, strftime = 2 };

// A run of days, first to last; empty when first > last.
struct day_span {
  int64_t first;
  int64_t last;
  bool empty() const { return first > last; }
};

constexpr day_span no_days = {1, 0};

// 1 Monday ... 7 Sunday; day 0, 1970-01-01, is a Thursday.
inline int weekday_of_day(int64_t day) {
  return static_cast<int>(day + 3 - 7 * floor_div(day + 3, 7)) + 1;
}

// The first days of a calendar year and of the next: every numbering needs
// both, so a row computes them once for all.
struct year_bounds {
  int64_t jan1;
  int64_t next_jan1;
};

inline year_bounds bounds_of_year(int64_t year) {
  return {days_from_civil(year, 1, 1), days_from_civil(year + 1, 1, 1)};
}

// Week `number` of week-year `year` on the grid of f: week 1 is the first
// whose fourth day, 7w + f - 1, falls on or after 1 January.
inline day_span grid_week_days(const year_bounds &year, int64_t number, int f) {
  const int64_t first_week = ceil_div(year.jan1 - f + 1, 7);
  const int64_t weeks = ceil_div(year.next_jan1 - f + 1, 7) - first_week;
  if (number < 1 || number > weeks) return no_days;
  const int64_t start = 7 * (first_week + number - 1) + f - 4;
  return {start, start + 6};
}

// WEEKNUM week `number`: week number - 1 after the grid week that holds
// 1 January, within the calendar year.
inline day_span weeknum_week_days(const year_bounds &year, int64_t number, int f) {
  if (number < 1) return no_days;
  const int64_t start = 7 * (floor_div(year.jan1 + 4 - f, 7) + number - 1) + f - 4;
  const day_span days = {std::max(start, year.jan1), std::min(start + 6, year.next_jan1 - 1)};
  return days.empty() ? no_days : days;
}

// %U / %W week `number`: week n >= 1 starts on the n-th weekday f of the
// year; week 0 holds the days before the first.
inline day_span strftime_week_days(const year_bounds &year, int64_t number, int f) {
  if (number < 0) return no_days;
  const int64_t first_start = year.jan1 + (f - weekday_of_day(year.jan1) + 7) % 7;
  if (number == 0) return first_start > year.jan1 ? day_span{year.jan1, first_start - 1} : no_days;
  const int64_t start = first_start + 7 * (number - 1);
  const day_span days = {start, std::min(start + 6, year.next_jan1 - 1)};
  return days.empty() ? no_days : days;
}

inline day_span week_number_days(numbering system, const year_bounds &year, int64_t number, int f) {
  switch (system) {
    case numbering::grid:
      return grid_week_days(year, number, f);
    case numbering::weeknum:
      return weeknum_week_days(year, number, f);
    case numbering::strftime:
      return strftime_week_days(year, number, f);
  }
  return no_days;
}

}  // namespace kivund

#endif
