#ifndef KIVUND_CALENDAR_H
#define KIVUND_CALENDAR_H

// The proleptic Gregorian calendar in 64-bit day numbers (days since
// 1970-01-01), and the week-year numbering built on it.
//
// A week's label is the year that holds its fourth day and its rank among
// the weeks whose fourth day falls in that year. On the grid of firstday f,
// week w starts on day 7w + f - 4, so its fourth day is 7w + f - 1.
//
// Everything here is exact for every 32-bit week index and every year whose
// weeks have 32-bit indices (about 41 million years either way).

#include <cstdint>

#include "week_arith.h"

namespace kivund {

// Years beyond this hold no 32-bit week, and stay far from 64-bit overflow
// in the calendar arithmetic.
constexpr int64_t year_limit = 100000000;

inline int64_t ceil_div(int64_t num, int64_t den) { return -floor_div(-num, den); }

// Day number of a calendar date (month 1..12, day 1..31), for any year.
// Counted in 400-year eras of 146097 days from 0000-03-01, so that the leap
// day ends each era's year.
constexpr int64_t days_from_civil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = floor_div(year, 400);
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The calendar year that holds a day.
inline int64_t year_of_day(int64_t day) {
  const int64_t shifted = day + 719468;
  const int64_t era = floor_div(shifted, 146097);
  const int64_t day_of_era = shifted - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t march_based_month = (5 * day_of_year + 2) / 153;  // 0 is March
  return year_of_era + era * 400 + (march_based_month >= 10);
}

inline bool is_leap_year(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

inline int days_in_month(int64_t year, int month) {
  static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

// Week 1 of `year` on the grid of firstday f: the first week whose fourth
// day, 7w + f - 1, falls on or after the year's first day.
inline int64_t first_week_of_year(int64_t year, int firstday) {
  return ceil_div(days_from_civil(year, 1, 1) - firstday + 1, 7);
}

// 52 or 53.
inline int64_t weeks_in_year(int64_t year, int firstday) {
  return first_week_of_year(year + 1, firstday) - first_week_of_year(year, firstday);
}

struct week_label_parts {
  int64_t year;
  int number;  // 1..53
};

inline week_label_parts label_parts(int64_t week, int firstday) {
  const int64_t fourth_day = 7 * week + firstday - 1;
  const int64_t year = year_of_day(fourth_day);
  const int64_t day_of_year = fourth_day - days_from_civil(year, 1, 1);
  return {year, static_cast<int>(day_of_year / 7 + 1)};
}

}  // namespace kivund

#endif
