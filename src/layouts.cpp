// Week labels written in a layout of the user's choosing (text_forms.h has
// the grammar): "%G" is the week-year (four digits for years 0 to 9999,
// otherwise a sign and at least four digits, as in "YYYY-Www" labels), "%V"
// the two-digit week number, and every other byte stands for itself.
// reading.cpp reads them back.
//
// Rf_error unwinds with a long jump, so nothing here owns a resource or an
// object with a destructor.

#include "calendar.h"
#include "checked_result.h"
#include "kivund.h"
#include "label_table.h"
#include "text_forms.h"
#include "week_year_text.h"

namespace kivund {
namespace {

SEXP write_week(const text_form &form, char *buffer, int week, int firstday) {
  const week_label_parts parts = label_parts(week, firstday);
  char *p = buffer;
  for (int i = 0; i < form.count; ++i) {
    const step &s = form.steps[i];
    if (s.kind == piece::week_year) {
      p = write_year(p, parts.year);
    } else if (s.kind == piece::week_number) {
      *p++ = static_cast<char>('0' + parts.number / 10);
      *p++ = static_cast<char>('0' + parts.number % 10);
    } else {
      *p++ = s.byte;
    }
  }
  return Rf_mkCharLenCE(buffer, static_cast<int>(p - buffer), CE_UTF8);
}

}  // namespace
}  // namespace kivund

extern "C" {

SEXP format_week_layout(SEXP x, SEXP firstday, SEXP format) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP) kivund::internal_error("INTERNAL ERROR: week labels asked of a non-integer vector.");
  const kivund::text_form form = kivund::checked_layout(format);
  const int *weeks = INTEGER_RO(x);
  const R_xlen_t n = XLENGTH(x);

  // Each step writes at most 22 bytes (a sign and 21 digits of a year), and
  // a layout has fewer steps than bytes.
  char *buffer = R_alloc(static_cast<size_t>(form.count) + 64, 1);

  return kivund::week_label_vector(weeks, n, [&form, buffer, f](int w) {
    return kivund::write_week(form, buffer, w, f);
  });
}

}  // extern "C"
