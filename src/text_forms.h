#ifndef KIVUND_TEXT_FORMS_H
#define KIVUND_TEXT_FORMS_H

// The forms in which weeks are written as text, as sequences of steps: the
// default forms ("2020-W53", "2020W53", "2020-W53-4", "2020W534" and dates
// "2020-12-31") and the layouts users give ("%G%V", "W%V %G"...). The
// writer of layouts and the one reader of week text (reading.cpp) both walk
// these steps, so the grammar of week text lives here alone.
//
// A layout is text with "%G" for the week-year, "%V" for the two-digit week
// number or "%-V" for the week number without its leading zero, "%%" for a
// percent sign, and every other byte standing for itself. The R layer has
// already checked it (%G and one of %V and %-V once each, %-V kept apart
// from digits, no other directive) and made it UTF-8; compile_layout()
// checks it again only to fail loudly on a caller's fault.

#include <Rinternals.h>

#include "kivund.h"

namespace kivund {

enum class piece : unsigned char {
  byte,         // the byte itself
  week_year,    // four digits, or a sign and at least four digits
  week_number,  // two digits
  short_week_number,  // one digit or two, written without a leading zero
  weekday,      // one digit from 1 to 7, read and set aside
  optional,     // the steps after this one are all there, or none is
  date_year,    // four digits, the calendar year of a date
  month,        // two digits
  day,          // two digits
};

struct step {
  piece kind;
  char byte;
};

struct text_form {
  const step *steps;
  int count;
  // Digits the form demands right after the week-year ("%G%V" demands two):
  // a signed year, whose digit count is open, leaves them to what follows.
  int digits_after_year;
};

// The default forms: ISO 8601 week dates, extended and basic, with or
// without the day within the week, and calendar dates.
constexpr step extended_week_steps[] = {
    {piece::week_year, 0}, {piece::byte, '-'}, {piece::byte, 'W'}, {piece::week_number, 0},
    {piece::optional, 0},  {piece::byte, '-'}, {piece::weekday, 0}};
constexpr step basic_week_steps[] = {{piece::week_year, 0}, {piece::byte, 'W'},
                                     {piece::week_number, 0}, {piece::optional, 0},
                                     {piece::weekday, 0}};
constexpr step calendar_date_steps[] = {{piece::date_year, 0}, {piece::byte, '-'},
                                        {piece::month, 0},     {piece::byte, '-'},
                                        {piece::day, 0}};

constexpr text_form extended_week{extended_week_steps, 7, 0};
constexpr text_form basic_week{basic_week_steps, 5, 0};
constexpr text_form calendar_date{calendar_date_steps, 5, 0};

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a step next to %-V leaves its digits alone: a byte other than a
// digit.
inline bool stands_apart(const step &s) { return s.kind == piece::byte && !is_digit(s.byte); }

// The steps of a layout, in `steps` (room for `length` of them, R_alloc'd by
// the caller).
inline text_form compile_layout(const char *text, int length, step *steps) {
  text_form form{steps, 0, 0};
  int years = 0, numbers = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] != '%') {
      steps[form.count++] = {piece::byte, text[i]};
      continue;
    }
    const char directive = i + 1 < length ? text[i + 1] : '\0';
    if (directive == 'G') {
      ++years;
      steps[form.count++] = {piece::week_year, 0};
    } else if (directive == 'V') {
      ++numbers;
      steps[form.count++] = {piece::week_number, 0};
    } else if (directive == '-' && i + 2 < length && text[i + 2] == 'V') {
      ++numbers;
      steps[form.count++] = {piece::short_week_number, 0};
      ++i;
    } else if (directive == '%') {
      steps[form.count++] = {piece::byte, '%'};
    } else {
      internal_error(
          "INTERNAL ERROR: a week layout holds a directive other than %G, %V, %-V and %%.");
    }
    ++i;
  }
  if (years != 1 || numbers != 1)
    internal_error("INTERNAL ERROR: a week layout must hold %G and %V (or %-V) once each.");
  // A week number of one digit or two is read greedily, and a signed year
  // takes every digit its form leaves it: either would take digits that
  // touch them, so %-V stands apart from %G and from digits.
  for (int k = 0; k < form.count; ++k) {
    if (steps[k].kind != piece::short_week_number) continue;
    const bool touches = (k > 0 && !stands_apart(steps[k - 1])) ||
                         (k + 1 < form.count && !stands_apart(steps[k + 1]));
    if (touches) internal_error("INTERNAL ERROR: %-V in a week layout touches %G or a digit.");
  }
  // Count the digits that must follow the year before anything else.
  int k = 0;
  while (form.steps[k].kind != piece::week_year) ++k;
  for (++k; k < form.count; ++k) {
    if (steps[k].kind == piece::week_number) {
      form.digits_after_year += 2;
    } else if (steps[k].kind == piece::byte && is_digit(steps[k].byte)) {
      ++form.digits_after_year;
    } else {
      break;
    }
  }
  return form;
}

// The layout in the one-string argument `format`.
inline text_form checked_layout(SEXP format) {
  if (TYPEOF(format) != STRSXP || XLENGTH(format) != 1 || STRING_ELT(format, 0) == NA_STRING)
    internal_error("INTERNAL ERROR: a week layout must be one string.");
  SEXP s = STRING_ELT(format, 0);
  step *steps = reinterpret_cast<step *>(R_alloc(static_cast<size_t>(LENGTH(s)) + 1, sizeof(step)));
  return compile_layout(R_CHAR(s), LENGTH(s), steps);
}

}  // namespace kivund

#endif
