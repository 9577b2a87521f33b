// The one reader of week text: the default forms ("2020-W53", "2020W53",
// "2020-W53-4", "2020W534", expanded years such as "+10000-W01", and dates
// "2020-12-31") and every layout given with `format =` are matched against
// the steps of text_forms.h and turned into week indices by the same code,
// so every road says the same thing about the same text. It stops at the
// first element it cannot read and reports its position, its problem, the
// year and the weeks in it when the week is one the year lacks, and, for
// text that is not in the form asked for, a near miss: a form that reads it.
//
// Rf_error unwinds with a long jump, so nothing here owns a resource or an
// object with a destructor.

#include <climits>
#include <cstdint>

#include "calendar.h"
#include "checked_result.h"
#include "kivund.h"
#include "text_forms.h"

namespace kivund {
namespace {

// What matching a form found.
struct fields {
  int64_t year;    // the week-year, or the calendar year of a date
  int64_t number;  // the week number
  int64_t month;
  int64_t day;
  bool huge;  // a week-year of year_limit or more, in either direction
};

// Reads `count` digits at p; false if any is not a digit.
inline bool read_digits(const char *p, int count, int64_t *value) {
  int64_t v = 0;
  for (int i = 0; i < count; ++i) {
    if (!is_digit(p[i])) return false;
    v = 10 * v + (p[i] - '0');
  }
  *value = v;
  return true;
}

// What reading one step did.
enum class step_outcome { read, failed, finished };

// A number of exactly `count` digits at p.
inline step_outcome read_number(const char *&p, const char *end, int count, int64_t *value) {
  if (end - p < count || !read_digits(p, count, value)) return step_outcome::failed;
  p += count;
  return step_outcome::read;
}

// The week-year at p: four digits, or a sign and at least four, the
// digits that the form demands next left to it.
inline step_outcome read_week_year(int digits_after_year, const char *&p, const char *end,
                                   fields *out) {
  bool negative = false;
  int64_t digits = 4;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
    const char *run = p;
    while (run < end && is_digit(*run)) ++run;
    digits = (run - p) - digits_after_year;
    if (digits < 4) return step_outcome::failed;
  } else if (end - p < 4) {
    return step_outcome::failed;
  }
  int64_t year = 0;
  for (int64_t k = 0; k < digits; ++k, ++p) {
    if (!is_digit(*p)) return step_outcome::failed;
    if (year < year_limit) year = 10 * year + (*p - '0');
    if (year >= year_limit) out->huge = true;
  }
  out->year = negative ? -year : year;
  return step_outcome::read;
}

// Reads one step of a form at p and moves p past it; `out` gets what the
// step holds. The run-time loop over a layout and the unrolled matchers of
// the default forms both come here, so the two read every step alike; in
// the unrolled ones, where the kind of step is a constant, the switch
// folds away.
[[gnu::always_inline]] inline step_outcome read_step(piece kind, char byte, int digits_after_year,
                                                     const char *&p, const char *end,
                                                     fields *out) {
  switch (kind) {
    case piece::byte:
      if (p >= end || *p != byte) return step_outcome::failed;
      ++p;
      return step_outcome::read;
    case piece::week_year:
      return read_week_year(digits_after_year, p, end, out);
    case piece::week_number:
      return read_number(p, end, 2, &out->number);
    case piece::short_week_number:
      // One digit, and a second if there is one: the layout puts no digit
      // after it.
      if (read_number(p, end, 1, &out->number) == step_outcome::failed) return step_outcome::failed;
      if (p < end && is_digit(*p)) out->number = 10 * out->number + (*p++ - '0');
      return step_outcome::read;
    case piece::weekday:
      if (p >= end || *p < '1' || *p > '7') return step_outcome::failed;
      ++p;
      return step_outcome::read;
    case piece::optional:
      return p == end ? step_outcome::finished : step_outcome::read;
    case piece::date_year:
      return read_number(p, end, 4, &out->year);
    case piece::month:
      return read_number(p, end, 2, &out->month);
    case piece::day:
      return read_number(p, end, 2, &out->day);
  }
  return step_outcome::failed;
}

// Whether the text from p to end is exactly in `form`, every literal byte
// for byte; fills `out` as it goes.
inline bool match_form(const text_form &form, const char *p, const char *end, fields *out) {
  *out = fields{0, 0, 0, 0, false};
  for (int i = 0; i < form.count; ++i) {
    const step_outcome o =
        read_step(form.steps[i].kind, form.steps[i].byte, form.digits_after_year, p, end, out);
    if (o != step_outcome::read) return o == step_outcome::finished;
  }
  return p == end;
}

// The same for a form known when compiling (the default forms): the steps
// unrolled, so that each folds to its own few instructions.
template <const text_form &form, int i = 0>
inline bool match_fixed(const char *p, const char *end, fields *out) {
  if constexpr (i == 0) *out = fields{0, 0, 0, 0, false};
  if constexpr (i == form.count) {
    return p == end;
  } else {
    const step_outcome o =
        read_step(form.steps[i].kind, form.steps[i].byte, form.digits_after_year, p, end, out);
    if (o != step_outcome::read) return o == step_outcome::finished;
    return match_fixed<form, i + 1>(p, end, out);
  }
}

struct reading {
  problem why;
  int64_t year;  // for a week the year lacks: the year,
  int weeks;     // and its weeks (0 for a year beyond year_limit)
};

// The week that holds the date that matched fields name, or why there is
// none; then the same for a week-year and week number.
inline reading week_of_date(const fields &f, int firstday, int64_t *week) {
  if (f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > days_in_month(f.year, static_cast<int>(f.month)))
    return {problem::malformed, 0, 0};
  const int64_t day_number =
      days_from_civil(f.year, static_cast<int>(f.month), static_cast<int>(f.day));
  *week = floor_div(day_number + 4 - firstday, 7);
  return {problem::none, 0, 0};
}

inline reading week_of(const fields &f, int firstday, int64_t *week) {
  // Week 00 and weeks past 53 have the shape of a week but exist in no year,
  // however far from 1970 the year.
  const bool in_no_year = f.number < 1 || f.number > 53;
  if (f.huge) return {in_no_year ? problem::no_such_week : problem::out_of_range, 0, 0};
  const int64_t weeks = weeks_in_year(f.year, firstday);
  if (in_no_year || f.number > weeks)
    return {problem::no_such_week, f.year, static_cast<int>(weeks)};
  *week = first_week_of_year(f.year, firstday) + f.number - 1;
  if (*week <= INT_MIN || *week > INT_MAX) return {problem::out_of_range, 0, 0};
  return {problem::none, 0, 0};
}

// Text in the default forms: a date when it has a date's shape, otherwise
// an ISO 8601 week in its extended or basic form.
[[gnu::always_inline]] inline reading read_default(const char *s, int length, int firstday,
                                                   int64_t *week) {
  fields f;
  const char *end = s + length;
  if (length == 10 && s[4] == '-' && is_digit(s[5])) {
    if (!match_fixed<calendar_date>(s, end, &f)) return {problem::malformed, 0, 0};
    return week_of_date(f, firstday, week);
  }
  // A 'W' right after four digits is most likely the basic form: try it first.
  const bool matched =
      length > 4 && s[4] == 'W'
          ? match_fixed<basic_week>(s, end, &f) || match_fixed<extended_week>(s, end, &f)
          : match_fixed<extended_week>(s, end, &f) || match_fixed<basic_week>(s, end, &f);
  if (!matched) return {problem::malformed, 0, 0};
  return week_of(f, firstday, week);
}

inline reading read_in(const text_form &form, const char *s, int length, int firstday,
                       int64_t *week) {
  fields f;
  if (!match_form(form, s, s + length, &f)) return {problem::malformed, 0, 0};
  return week_of(f, firstday, week);
}

// A near miss: text that the form asked for doesn't read, but that looks
// like a week written another way.
enum class near : int {
  none = 0,
  default_form = 1,  // the default forms read it (when a layout was asked for)
  layout = 2,        // `layout` reads it
  one_digit = 3,     // a week written with one digit for its number; `layout`
                     // reads it as it is
};

struct near_miss {
  near kind;
  char layout[8];
  int64_t week;
};

inline bool is_separator(char c) {
  return c == ' ' || c == '-' || c == '/' || c == '.' || c == '_' || c == ':' || c == ',';
}

// A layout of a week-year, a separator and a W (each '\0' when absent) and
// a week number of one digit or two, in either order; its length.
int shape_layout(bool year_first, char separator, char w, bool one_digit, char *layout) {
  const char *number = one_digit ? "%-V" : "%V";
  int k = 0;
  if (year_first) {
    layout[k++] = '%';
    layout[k++] = 'G';
    if (separator != '\0') layout[k++] = separator;
  }
  if (w != '\0') layout[k++] = w;
  for (const char *c = number; *c != '\0'; ++c) layout[k++] = *c;
  if (!year_first) {
    layout[k++] = separator;
    layout[k++] = '%';
    layout[k++] = 'G';
  }
  layout[k] = '\0';
  return k;
}

// The near miss of that shape, if its layout reads the text (through the
// same reader as any layout a user gives); none otherwise.
near_miss read_shape(near kind, bool year_first, char separator, char w, bool one_digit,
                     const char *s, int length, int firstday) {
  near_miss candidate{kind, {0}, 0};
  const int k = shape_layout(year_first, separator, w, one_digit, candidate.layout);
  step steps[8];
  const text_form form = compile_layout(candidate.layout, k, steps);
  if (read_in(form, s, length, firstday, &candidate.week).why != problem::none)
    return {near::none, {0}, 0};
  return candidate;
}

// The year first, at most one separator, an optional W or w, and a week
// number of one or two digits: the shapes that users and spreadsheets
// write ("2020-53", "2020 W53", "2020-w53", "2021W5", "202053", "2024-3").
near_miss year_first(const char *s, int length, int firstday) {
  const near_miss none{near::none, {0}, 0};
  const char *end = s + length;
  const char *p = s;
  const bool signed_year = p < end && (*p == '+' || *p == '-');
  if (signed_year) ++p;
  const char *digits = p;
  while (p < end && is_digit(*p)) ++p;
  const int64_t run = p - digits;
  // A year of four digits, or a signed one followed by something other
  // than digits, or by the two digits of a week number.
  int64_t year_digits = 4;
  if (signed_year) year_digits = p < end ? run : run - 2;
  if (year_digits < 4 || run < year_digits) return none;
  p = digits + year_digits;
  const char separator = p < end && is_separator(*p) ? *p++ : '\0';
  const char w = p < end && (*p == 'W' || *p == 'w') ? *p++ : '\0';
  const int64_t number_digits = end - p;
  if (number_digits < 1 || number_digits > 2 || !is_digit(p[0]) ||
      (number_digits == 2 && !is_digit(p[1])))
    return none;
  const bool one_digit = number_digits == 1;
  // One digit right after the year could as well be the year's last.
  if (one_digit && separator == '\0' && w == '\0') return none;
  // "2021W5" is a label with a digit missing; "2024-3" a shape of its own.
  const near kind = one_digit && w != '\0' ? near::one_digit : near::layout;
  return read_shape(kind, true, separator, w, one_digit, s, length, firstday);
}

// The week first: an optional W or w, a week number of one or two digits,
// one separator and the year ("03/2024", "3/2024", "W53 2020").
near_miss week_first(const char *s, int length, int firstday) {
  const char *end = s + length;
  const char *p = s;
  const char w = p < end && (*p == 'W' || *p == 'w') ? *p++ : '\0';
  const char *number = p;
  while (p < end && is_digit(*p) && p - number < 3) ++p;
  const int64_t number_digits = p - number;
  if (number_digits < 1 || number_digits > 2 || p == end || !is_separator(*p))
    return {near::none, {0}, 0};
  return read_shape(near::layout, false, *p, w, number_digits == 1, s, length, firstday);
}

// The near miss of the text, if it has one.
near_miss find_near_miss(const char *s, int length, int firstday, bool layout_asked) {
  int64_t week = 0;
  if (layout_asked && read_default(s, length, firstday, &week).why == problem::none)
    return {near::default_form, {0}, week};
  const near_miss by_year = year_first(s, length, firstday);
  return by_year.kind != near::none ? by_year : week_first(s, length, firstday);
}

// Reads every element with `read(text, length, &week)`; stops at the first
// it cannot read. A repeat of the previous element (R keeps one copy of
// each string, and text columns repeat theirs) is not read again.
template <typename Read>
SEXP read_all(SEXP x, Read read, R_xlen_t *bad, reading *why) {
  constexpr R_xlen_t prefetch_distance = 16;
  const R_xlen_t n = XLENGTH(x);
  SEXP result = PROTECT(Rf_allocVector(INTSXP, n));
  int *weeks = INTEGER(result);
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
      const reading outcome = read(R_CHAR(s), LENGTH(s), &week);
      if (outcome.why != problem::none) {
        *bad = i + 1;
        *why = outcome;
        break;
      }
      weeks[i] = static_cast<int>(week);
    }
    previous = s;
    previous_week = weeks[i];
  }
  UNPROTECT(1);
  return result;
}

}  // namespace
}  // namespace kivund

extern "C" {

// Week indices read from `x` in the layout `format`, or in the default forms
// when `format` is NULL: list(value, position, problem, year, weeks, hint,
// hint_layout, hint_week), where value, position and problem are those of
// checked_result(); year and weeks name a week the year lacks (weeks 0 for
// a week number no year has, in a year too far to count); hint is a near
// miss of the first bad element (0 none, 1 the default forms read it, 2
// hint_layout reads it, 3 its week number has one digit and hint_layout
// reads it as it is), and hint_week the week it would be.
SEXP parse_week_text(SEXP x, SEXP firstday, SEXP format) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(x) != STRSXP) kivund::internal_error("INTERNAL ERROR: week text asked of a non-character vector.");
  const bool layout_asked = format != R_NilValue;
  kivund::text_form form{nullptr, 0, 0};
  if (layout_asked) form = kivund::checked_layout(format);

  R_xlen_t bad = 0;
  kivund::reading why{kivund::problem::none, 0, 0};
  SEXP value = layout_asked
      ? kivund::read_all(x, [&form, f](const char *s, int length, int64_t *week) {
          return kivund::read_in(form, s, length, f, week);
        }, &bad, &why)
      : kivund::read_all(x, [f](const char *s, int length, int64_t *week) {
          return kivund::read_default(s, length, f, week);
        }, &bad, &why);
  PROTECT(value);

  kivund::near_miss hint{kivund::near::none, {0}, 0};
  if (why.why == kivund::problem::malformed) {
    SEXP s = STRING_ELT(x, bad - 1);
    hint = kivund::find_near_miss(R_CHAR(s), LENGTH(s), f, layout_asked);
  }

  SEXP checked = PROTECT(kivund::checked_result(value, bad, why.why));
  const char *names[] = {"value", "position", "problem", "year", "weeks",
                         "hint", "hint_layout", "hint_week", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  for (int k = 0; k < 3; ++k) SET_VECTOR_ELT(out, k, VECTOR_ELT(checked, k));
  SET_VECTOR_ELT(out, 3, Rf_ScalarReal(static_cast<double>(why.year)));
  SET_VECTOR_ELT(out, 4, Rf_ScalarInteger(why.weeks));
  SET_VECTOR_ELT(out, 5, Rf_ScalarInteger(static_cast<int>(hint.kind)));
  const bool has_layout = hint.kind == kivund::near::layout || hint.kind == kivund::near::one_digit;
  SET_VECTOR_ELT(out, 6, has_layout ? Rf_mkString(hint.layout) : Rf_ScalarString(NA_STRING));
  SET_VECTOR_ELT(out, 7, Rf_ScalarInteger(hint.kind == kivund::near::none
                                              ? NA_INTEGER
                                              : static_cast<int>(hint.week)));
  UNPROTECT(3);
  return out;
}

}  // extern "C"
