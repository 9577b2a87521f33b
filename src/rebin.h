#ifndef KIVUND_REBIN_H
#define KIVUND_REBIN_H

// Counts moved from one set of periods (weeks of one grid, or runs of days)
// to the weeks of another grid, one period at a time: the reference the
// loop in rebin.cpp runs.
//
// A period's count is spread over its days by a weight per day: 1 for each
// day (an even spread), or the weight its weekday has in a profile of seven
// weights, Monday first. A target week gets the count times the weight of
// the days it shares with the period over the weight of all the period's
// days. A period whose days all weigh 0 is spread evenly, since its count
// has nowhere else to go.

#include <cmath>
#include <cstdint>

#include "week_arith.h"
#include "week_systems.h"

namespace kivund {

struct day_weights {
  const double *profile;  // seven weights, Monday first, or nullptr for 1 a day
  double week_total;      // their sum

  // The weight of days a..b, a <= b.
  double of_span(int64_t a, int64_t b) const {
    const int64_t days = b - a + 1;
    if (profile == nullptr) return static_cast<double>(days);
    const int64_t weeks = days / 7;
    double weight = static_cast<double>(weeks) * week_total;
    for (int64_t d = a + 7 * weeks; d <= b; ++d) weight += profile[weekday_of_day(d) - 1];
    return weight;
  }
};

// The week of day d on the grid of firstday f, whose weeks start
// `shift` = f - 4 days after 7w.
inline int64_t week_of(int64_t day, int64_t shift) { return floor_div(day - shift, 7); }

// Spreads `count` over days a..b (a <= b) onto the weeks of the grid of
// `shift`, from the first week to the last: visit(week, share) for each.
// The shares of the days a target week holds are count * part / total,
// where a period whose days all weigh 0 counts each day as 1.
template <typename Visit>
void spread_period(int64_t a, int64_t b, double count, const day_weights &weights, int64_t shift,
                   Visit visit) {
  const day_weights even = {nullptr, 7.0};
  double total = weights.of_span(a, b);
  const day_weights &by = total > 0 ? weights : even;
  if (!(total > 0)) total = static_cast<double>(b - a + 1);
  for (int64_t week = week_of(a, shift);; ++week) {
    const int64_t start = 7 * week + shift;
    const int64_t s = a > start ? a : start;
    const int64_t e = b < start + 6 ? b : start + 6;
    visit(week, count * by.of_span(s, e) / total);
    if (e >= b) break;
  }
}

}  // namespace kivund

#endif
