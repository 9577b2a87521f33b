// Week labels: "YYYY-Www" written from week indices, and the text forms that
// users hand back ("YYYY-MM-DD" dates and the ISO 8601 week forms) read
// into week indices.

#include <climits>
#include <cstring>

#include "calendar.h"
#include "checked_result.h"
#include "kivund.h"
#include "label_table.h"
#include "week_year_text.h"

namespace kivund {
namespace {

// Writes a label without its terminating NUL and returns its length. Years 0
// to 9999 take four digits; the others a sign and at least four digits.
int write_label(char *buffer, int64_t year, int number) {
  char *p = write_year(buffer, year);
  *p++ = '-';
  *p++ = 'W';
  *p++ = static_cast<char>('0' + number / 10);
  *p++ = static_cast<char>('0' + number % 10);
  return static_cast<int>(p - buffer);
}

SEXP label_of(int week, int firstday) {
  char buffer[40];
  const week_label_parts parts = label_parts(week, firstday);
  return Rf_mkCharLenCE(buffer, write_label(buffer, parts.year, parts.number), CE_UTF8);
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads `count` digits at s; false if any is not a digit.
inline bool read_digits(const char *s, int count, int64_t *value) {
  int64_t v = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_digit(s[i])) return false;
    v = 10 * v + (s[i] - '0');
  }
  *value = v;
  return true;
}

// "YYYY-MM-DD", a real calendar date.
problem read_date(const char *s, int firstday, int64_t *week) {
  int64_t year, month, day;
  if (!read_digits(s, 4, &year) || s[4] != '-' || !read_digits(s + 5, 2, &month) ||
      s[7] != '-' || !read_digits(s + 8, 2, &day))
    return problem::malformed;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, static_cast<int>(month)))
    return problem::malformed;
  const int64_t day_number = days_from_civil(year, static_cast<int>(month), static_cast<int>(day));
  *week = floor_div(day_number + 4 - firstday, 7);
  return problem::none;
}

// "YYYY-Www", "YYYYWww", "YYYY-Www-D" and "YYYYWwwD", where YYYY is four
// digits or a sign followed by at least four digits.
problem read_week(const char *s, int length, int firstday, int64_t *week) {
  const char *end = s + length;
  const char *p = s;
  bool negative = false;
  bool signed_year = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    signed_year = true;
    ++p;
  }
  const char *digits_start = p;
  int64_t year = 0;
  bool huge = false;
  while (p < end && is_digit(*p)) {
    if (year < year_limit) year = 10 * year + (*p - '0');
    if (year >= year_limit) huge = true;
    ++p;
  }
  const int64_t year_digits = p - digits_start;
  if (signed_year ? year_digits < 4 : year_digits != 4) return problem::malformed;

  const bool extended = p < end && *p == '-';
  if (extended) ++p;
  if (p >= end || *p != 'W') return problem::malformed;
  ++p;
  int64_t number;
  if (end - p < 2 || !read_digits(p, 2, &number)) return problem::malformed;
  p += 2;
  if (p < end) {
    // The day within the week: checked, then set aside.
    if (extended) {
      if (*p != '-') return problem::malformed;
      ++p;
    }
    if (end - p != 1 || *p < '1' || *p > '7') return problem::malformed;
    ++p;
  }
  // Week 00 and weeks past 53 have the shape of a week but exist in no year.
  if (number < 1 || number > 53) return problem::no_such_week;
  if (huge) return problem::out_of_range;
  if (negative) year = -year;
  if (number > weeks_in_year(year, firstday)) return problem::no_such_week;
  *week = first_week_of_year(year, firstday) + number - 1;
  return problem::none;
}

problem read_week_text(const char *s, int length, int firstday, int64_t *week) {
  if (length == 10 && s[4] == '-' && is_digit(s[5])) return read_date(s, firstday, week);
  return read_week(s, length, firstday, week);
}

}  // namespace
}  // namespace kivund

extern "C" {

SEXP format_week_labels(SEXP x, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP) kivund::internal_error("INTERNAL ERROR: week labels asked of a non-integer vector.");
  return kivund::week_label_vector(INTEGER_RO(x), XLENGTH(x),
                                   [f](int w) { return kivund::label_of(w, f); });
}

SEXP parse_week_text(SEXP x, SEXP firstday) {
  constexpr R_xlen_t prefetch_distance = 16;
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != STRSXP) kivund::internal_error("INTERNAL ERROR: week text asked of a non-character vector.");
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
  R_xlen_t bad = 0;
  kivund::problem why = kivund::problem::none;
  // Text columns repeat the same strings, and R keeps one copy of each
  // string: a repeat of the previous element is not read again.
  const SEXP *strings = STRING_PTR_RO(x);
  SEXP previous = nullptr;
  int previous_week = NA_INTEGER;
  for (R_xlen_t i = 0; i < n; ++i) {
    // Each string lives wherever R's string cache put it; asking for the
    // ones a few elements ahead overlaps their memory latency with the work.
    // The address alone is used, since any accessor would read the string's
    // header and wait for it; its text follows the header within 128 bytes.
    if (i + prefetch_distance < n) {
      const char *ahead = reinterpret_cast<const char *>(strings[i + prefetch_distance]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    SEXP s = strings[i];
    if (s == previous) {
      weeks[i] = previous_week;
      continue;
    }
    if (s == NA_STRING) {
      weeks[i] = NA_INTEGER;
    } else {
      int64_t week = 0;
      why = kivund::read_week_text(R_CHAR(s), LENGTH(s), f, &week);
      if (why == kivund::problem::none && (week <= INT_MIN || week > INT_MAX))
        why = kivund::problem::out_of_range;
      if (why != kivund::problem::none) {
        bad = i + 1;
        break;
      }
      weeks[i] = static_cast<int>(week);
    }
    previous = s;
    previous_week = weeks[i];
  }
  SEXP out = kivund::checked_result(result, bad, why);
  UNPROTECT(1);
  return out;
}

}  // extern "C"
