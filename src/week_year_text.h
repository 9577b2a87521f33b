#ifndef KIVUND_WEEK_YEAR_TEXT_H
#define KIVUND_WEEK_YEAR_TEXT_H

// The week-year as labels write it, in every layout: years 0 to 9999 in four
// digits, the others with a sign and at least four digits ("-0001",
// "+10000").

#include <cstdint>

namespace kivund {

// Writes the year without a terminating NUL; returns the end.
inline char *write_year(char *p, int64_t year) {
  if (year < 0 || year > 9999) *p++ = year < 0 ? '-' : '+';
  uint64_t magnitude = year < 0 ? static_cast<uint64_t>(-year) : static_cast<uint64_t>(year);
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int pad = count; pad < 4; ++pad) *p++ = '0';
  while (count > 0) *p++ = digits[--count];
  return p;
}

}  // namespace kivund

#endif
