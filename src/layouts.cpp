// Week labels in a layout of the user's choosing, written and read: "%G" is
// the week-year (four digits for years 0 to 9999, otherwise a sign and at
// least four digits, as in "YYYY-Www" labels), "%V" the two-digit week
// number, "%%" a percent sign, and every other byte stands for itself. The R
// layer has already checked the layout (each of %G and %V once, no other
// directive) and made it UTF-8; these routines check it again only to fail
// loudly on a caller's fault.
//
// Rf_error unwinds with a long jump, so nothing here owns a resource or an
// object with a destructor.

#include <climits>
#include <cstring>

#include "calendar.h"
#include "checked_result.h"
#include "kivund.h"
#include "label_table.h"
#include "week_year_text.h"

namespace kivund {
namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct layout {
  const char *text;
  int length;
  // Digits the layout demands right after %G ("%G%V" demands two): a signed
  // year, whose digit count is open, leaves them to what follows.
  int digits_after_year;
};

layout checked_layout(SEXP format) {
  if (TYPEOF(format) != STRSXP || XLENGTH(format) != 1 || STRING_ELT(format, 0) == NA_STRING)
    kivund::internal_error("INTERNAL ERROR: a week layout must be one string.");
  SEXP s = STRING_ELT(format, 0);
  layout out{R_CHAR(s), LENGTH(s), 0};
  int years = 0, numbers = 0;
  for (int i = 0; i < out.length; ++i) {
    if (out.text[i] != '%') continue;
    const char directive = i + 1 < out.length ? out.text[i + 1] : '\0';
    if (directive == 'G') {
      ++years;
      // Count the digits that must follow the year before anything else.
      for (int j = i + 2; j < out.length;) {
        if (out.text[j] == '%' && j + 1 < out.length && out.text[j + 1] == 'V') {
          out.digits_after_year += 2;
          j += 2;
        } else if (is_digit(out.text[j])) {
          ++out.digits_after_year;
          ++j;
        } else {
          break;
        }
      }
    } else if (directive == 'V') {
      ++numbers;
    } else if (directive != '%') {
      kivund::internal_error("INTERNAL ERROR: a week layout holds a directive other than %%G, %%V and %%%%.");
    }
    ++i;
  }
  if (years != 1 || numbers != 1)
    kivund::internal_error("INTERNAL ERROR: a week layout must hold %G and %V once each.");
  return out;
}


SEXP write_week(const layout &form, char *buffer, int week, int firstday) {
  const week_label_parts parts = label_parts(week, firstday);
  char *p = buffer;
  for (int i = 0; i < form.length; ++i) {
    const char c = form.text[i];
    if (c != '%') {
      *p++ = c;
      continue;
    }
    const char directive = form.text[++i];
    if (directive == 'G') {
      p = write_year(p, parts.year);
    } else if (directive == 'V') {
      *p++ = static_cast<char>('0' + parts.number / 10);
      *p++ = static_cast<char>('0' + parts.number % 10);
    } else {
      *p++ = '%';
    }
  }
  return Rf_mkCharLenCE(buffer, static_cast<int>(p - buffer), CE_UTF8);
}

struct read_outcome {
  problem why;
  int64_t year;  // the year read, for messages about a week it lacks
};

// Reads one text in the layout. Everything must match: literals byte for
// byte, the year and the week number in their forms, and nothing may follow.
read_outcome read_week(const layout &form, const char *s, int length, int firstday,
                       int64_t *week) {
  const char *p = s;
  const char *end = s + length;
  int64_t year = 0, number = 0;
  bool huge = false;
  for (int i = 0; i < form.length; ++i) {
    const char c = form.text[i];
    if (c != '%' || form.text[i + 1] == '%') {
      if (c == '%') ++i;
      if (p >= end || *p != c) return {problem::malformed, 0};
      ++p;
      continue;
    }
    const char directive = form.text[++i];
    if (directive == 'V') {
      if (end - p < 2 || !is_digit(p[0]) || !is_digit(p[1])) return {problem::malformed, 0};
      number = 10 * (p[0] - '0') + (p[1] - '0');
      p += 2;
      continue;
    }
    // %G: four digits, or a sign and at least four digits.
    bool negative = false;
    int64_t digits;
    if (p < end && (*p == '+' || *p == '-')) {
      negative = *p == '-';
      ++p;
      const char *run = p;
      while (run < end && is_digit(*run)) ++run;
      digits = (run - p) - form.digits_after_year;
      if (digits < 4) return {problem::malformed, 0};
    } else {
      digits = 4;
      if (end - p < 4) return {problem::malformed, 0};
    }
    for (int64_t k = 0; k < digits; ++k, ++p) {
      if (!is_digit(*p)) return {problem::malformed, 0};
      if (year < year_limit) year = 10 * year + (*p - '0');
      if (year >= year_limit) huge = true;
    }
    if (negative) year = -year;
  }
  if (p != end) return {problem::malformed, 0};
  if (huge) return {problem::out_of_range, 0};
  if (number < 1 || number > weeks_in_year(year, firstday)) return {problem::no_such_week, year};
  *week = first_week_of_year(year, firstday) + number - 1;
  if (*week <= INT_MIN || *week > INT_MAX) return {problem::out_of_range, 0};
  return {problem::none, 0};
}

}  // namespace
}  // namespace kivund

extern "C" {

SEXP format_week_layout(SEXP x, SEXP firstday, SEXP format) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != INTSXP) kivund::internal_error("INTERNAL ERROR: week labels asked of a non-integer vector.");
  const kivund::layout form = kivund::checked_layout(format);
  const int *weeks = INTEGER_RO(x);
  const R_xlen_t n = XLENGTH(x);

  // Each directive writes at most 22 bytes (a sign and 21 digits of a year),
  // each literal byte one.
  char *buffer = R_alloc(static_cast<size_t>(form.length) + 64, 1);

  return kivund::week_label_vector(weeks, n, [&form, buffer, f](int w) {
    return kivund::write_week(form, buffer, w, f);
  });
}

// list(value, position, problem, year): as checked_result(), with the year
// read from the first bad element when its problem is a week the year lacks.
SEXP parse_week_layout(SEXP x, SEXP firstday, SEXP format) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != STRSXP) kivund::internal_error("INTERNAL ERROR: week text asked of a non-character vector.");
  const kivund::layout form = kivund::checked_layout(format);
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
  R_xlen_t bad = 0;
  kivund::read_outcome outcome{kivund::problem::none, 0};
  // R keeps one copy of each string, and text columns repeat their strings:
  // a repeat of the previous element is not read again.
  const SEXP *strings = STRING_PTR_RO(x);
  SEXP previous = nullptr;
  int previous_week = NA_INTEGER;
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP s = strings[i];
    if (s == previous) {
      weeks[i] = previous_week;
      continue;
    }
    if (s == NA_STRING) {
      weeks[i] = NA_INTEGER;
    } else {
      int64_t week = 0;
      outcome = kivund::read_week(form, R_CHAR(s), LENGTH(s), f, &week);
      if (outcome.why != kivund::problem::none) {
        bad = i + 1;
        break;
      }
      weeks[i] = static_cast<int>(week);
    }
    previous = s;
    previous_week = weeks[i];
  }
  SEXP checked = PROTECT(kivund::checked_result(result, bad, outcome.why));
  const char *names[] = {"value", "position", "problem", "year", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  for (int k = 0; k < 3; ++k) SET_VECTOR_ELT(out, k, VECTOR_ELT(checked, k));
  SET_VECTOR_ELT(out, 3, Rf_ScalarReal(static_cast<double>(outcome.year)));
  UNPROTECT(3);
  return out;
}

}  // extern "C"
