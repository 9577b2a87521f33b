// The loops behind the conversions, one pass each over the input.

#include "week_kernels.h"

#include "week_arith.h"

namespace kivund {

void group_int_days(const int *days, int *weeks, R_xlen_t n, int firstday) {
  const int64_t shift = 4 - static_cast<int64_t>(firstday);
  for (R_xlen_t i = 0; i < n; ++i) weeks[i] = week_from_day(days[i], shift);
}

void group_double_days(const double *days, int *weeks, R_xlen_t n, int firstday) {
  const double f = firstday;
  for (R_xlen_t i = 0; i < n; ++i) weeks[i] = week_from_day_double(days[i], f);
}

void week_start_days(const int *weeks, int *days, R_xlen_t n, int firstday) {
  const int64_t shift = static_cast<int64_t>(firstday) - 4;
  for (R_xlen_t i = 0; i < n; ++i) days[i] = day_from_week(weeks[i], shift);
}

}  // namespace kivund
