// Week labels: "YYYY-Www" written from week indices. reading.cpp reads them
// back, with the other forms users hand in.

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

}  // namespace
}  // namespace kivund

extern "C" {

SEXP format_week_labels(SEXP x, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP) kivund::internal_error("INTERNAL ERROR: week labels asked of a non-integer vector.");
  return kivund::week_label_vector(INTEGER_RO(x), XLENGTH(x),
                                   [f](int w) { return kivund::label_of(w, f); });
}

}  // extern "C"
