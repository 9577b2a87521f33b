// Week labels, written in a layout (text_forms.h has the grammar): "%G" is
// the week-year (four digits for years 0 to 9999, otherwise a sign and at
// least four digits), "%V" the two-digit week number, "%-V" the week number
// without its leading zero, and every other byte stands for itself. The
// default label "YYYY-Www" is just the layout "%G-W%V". reading.cpp reads
// them back.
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

constexpr step default_label_steps[] = {
    {piece::week_year, 0}, {piece::byte, '-'}, {piece::byte, 'W'}, {piece::week_number, 0}};
constexpr text_form default_label{default_label_steps, 4, 0};

// Each step writes at most 22 bytes (a sign and 21 digits of a year) and
// only one step is a year, so a form of n steps fits in n + 24 bytes.
constexpr int label_room(int steps) { return steps + 24; }

SEXP write_week(const text_form &form, char *buffer, int week, int firstday) {
  const week_label_parts parts = label_parts(week, firstday);
  char *p = buffer;
  for (int i = 0; i < form.count; ++i) {
    const step &s = form.steps[i];
    if (s.kind == piece::week_year) {
      p = write_year(p, parts.year);
    } else if (s.kind == piece::week_number ||
               (s.kind == piece::short_week_number && parts.number >= 10)) {
      *p++ = static_cast<char>('0' + parts.number / 10);
      *p++ = static_cast<char>('0' + parts.number % 10);
    } else if (s.kind == piece::short_week_number) {
      *p++ = static_cast<char>('0' + parts.number);
    } else {
      *p++ = s.byte;
    }
  }
  return Rf_mkCharLenCE(buffer, static_cast<int>(p - buffer), CE_UTF8);
}

}  // namespace
}  // namespace kivund

extern "C" {

SEXP format_week_labels(SEXP x, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP) kivund::internal_error("INTERNAL ERROR: week labels asked of a non-integer vector.");
  char buffer[kivund::label_room(kivund::default_label.count)];
  char *text = buffer;
  return kivund::week_label_vector(INTEGER_RO(x), XLENGTH(x), [text, f](int w) {
    return kivund::write_week(kivund::default_label, text, w, f);
  });
}

SEXP format_week_layout(SEXP x, SEXP firstday, SEXP format) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP) kivund::internal_error("INTERNAL ERROR: week labels asked of a non-integer vector.");
  const kivund::text_form form = kivund::checked_layout(format);
  const int *weeks = INTEGER_RO(x);
  const R_xlen_t n = XLENGTH(x);

  char *buffer = R_alloc(static_cast<size_t>(kivund::label_room(form.count)), 1);

  return kivund::week_label_vector(weeks, n, [&form, buffer, f](int w) {
    return kivund::write_week(form, buffer, w, f);
  });
}

}  // extern "C"
