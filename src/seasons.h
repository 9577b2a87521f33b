#ifndef KIVUND_SEASONS_H
#define KIVUND_SEASONS_H

// Seasons of weeks, one week at a time: the reference the loops in
// seasons.cpp run.
//
// The season that starts at week `start` (1 to 52) of week-year Y runs from
// week `start` of Y to the week before week `start` of Y + 1. Every year has
// a week 52, so every season has a first week, and season Y has as many
// weeks as week-year Y: 53 exactly when Y has a week 53, which always falls
// inside season Y. A season is named by Y, the year it starts in.

#include <cstdint>

#include "calendar.h"
#include "checked_result.h"

namespace kivund {

// 1 in a leap year, 0 otherwise: is_leap_year() without branches.
inline int64_t leap_day(int64_t year) {
  return static_cast<int64_t>((year % 4 == 0) & ((year % 100 != 0) | (year % 400 == 0)));
}

// A week's label parts, as label_parts() gives them, with the day number
// of 1 January of its week-year: one pass through the civil calendar finds
// both the year of the week's fourth day and that day's place in its year.
struct season_week_parts {
  int64_t year;
  int number;      // 1..53
  int64_t jan1;    // day number of 1 January of `year`
};

inline season_week_parts season_parts(int64_t week, int firstday) {
  const int64_t fourth_day = 7 * week + firstday - 1;
  // As in year_of_day(): 400-year eras from 0000-03-01, so years counted
  // from March.
  const int64_t shifted = fourth_day + 719468;
  const int64_t era = floor_div(shifted, 146097);
  const int64_t day_of_era = shifted - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_from_march = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t march_year = year_of_era + era * 400;
  // 1 March is day 59 of a common year and day 60 of a leap year; January
  // and February (306 days after 1 March and on) belong to the next year.
  // Both ways are computed and one is chosen, without a branch that
  // mispredicts on weeks in random order.
  const bool early = day_from_march >= 306;
  const int64_t year = march_year + (early ? 1 : 0);
  const int64_t day_of_year = early ? day_from_march - 306 : day_from_march + 59 + leap_day(march_year);
  return {year, static_cast<int>(day_of_year / 7 + 1), fourth_day - day_of_year};
}

// The year whose season holds a week of these parts.
inline int64_t season_of_parts(int64_t year, int number, int start) {
  return number >= start ? year : year - 1;
}

// The year whose season holds week `week` of the grid of `firstday`.
inline int64_t season_of_week(int64_t week, int firstday, int start) {
  const season_week_parts parts = season_parts(week, firstday);
  return season_of_parts(parts.year, parts.number, start);
}

// The week's place in its season: 1 for week `start`, up to 52 or 53.
inline int place_in_season(int64_t week, int firstday, int start) {
  const season_week_parts parts = season_parts(week, firstday);
  // A week before week `start` is in the season that began the year
  // before: that year's weeks from `start` on come first. Week 1's fourth
  // day falls `lead` (0 to 6) days after 1 January, and the fourth day of
  // the week 53 weeks earlier falls lead - 371 days from there; the year
  // before (365 days, or 366 if leap) holds it, and so has a 53rd week,
  // when lead is 6, or 5 in a leap year.
  const int64_t lead = 7 * (week - parts.number + 1) + firstday - 1 - parts.jan1;
  const int64_t last_year_weeks = 52 + ((lead == 6) | ((lead == 5) & (leap_day(parts.year - 1) == 1)));
  return static_cast<int>(parts.number - start + 1 + (parts.number >= start ? 0 : last_year_weeks));
}

// The first week of season `season`: week `start` of that year.
inline int64_t first_week_of_season(int64_t season, int firstday, int start) {
  return first_week_of_year(season, firstday) + start - 1;
}

// The place of week number `number` (1 to 53) when every season keeps a
// place for week 53: start, ..., 52, 53, 1, ..., start - 1. A week number
// has the same place in every season; seasons without week 53 leave its
// place empty.
inline int slot_in_season(int number, int start) { return (number - start + 53) % 53 + 1; }

// What week number 53 becomes in a season whose year has only 52 weeks.
enum class week53_rule : int {
  error = 0,     // no such week
  previous = 1,  // the season's week 52
  next = 2,      // the week after week 52: week 1 of the next week-year
  missing = 3,   // NA
};

// Week number `number` of season `season`: week `number` of year `season`
// when it is `start` or later, of the next year otherwise. Returns
// problem::none with *missing set for a week 53 that `rule` makes NA.
inline problem week_of_season_number(int64_t season, int64_t number, int firstday, int start,
                                     week53_rule rule, int64_t *week, bool *missing) {
  *missing = false;
  if (number < 1 || number > 53) return problem::no_such_week;
  if (season > year_limit - 1 || season < -year_limit) return problem::out_of_range;
  const int64_t year = number >= start ? season : season + 1;
  const int64_t first = first_week_of_year(year, firstday);
  int64_t offset = number - 1;
  if (number == 53 && first_week_of_year(year + 1, firstday) - first == 52) {
    switch (rule) {
      case week53_rule::error:
        return problem::no_such_week;
      case week53_rule::previous:
        offset = 51;
        break;
      case week53_rule::next:
        // The 53rd week from week 1 is, in a 52-week year, the next year's
        // week 1.
        break;
      case week53_rule::missing:
        *missing = true;
        return problem::none;
    }
  }
  *week = first + offset;
  return problem::none;
}

}  // namespace kivund

#endif
