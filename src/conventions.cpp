// Week numbers written by other software: the days each (year, number)
// names in a numbering system, which conventions agree with a column of
// dates and week numbers, and week numbers read from "YYYY-Www"-like text.
// The numberings are in week_systems.h; the R layer holds the table of
// conventions (conventions.R) and passes each one's numbering and weekday.

#include <cmath>
#include <cstdint>

#include "checked_result.h"
#include "kivund.h"
#include "number_columns.h"
#include "week_systems.h"
#include "whole_numbers.h"

namespace kivund {
namespace {

// Week numbers far beyond any numbering's 54 are no week of any system;
// years beyond year_limit hold no day a Date can name.
constexpr int64_t number_limit = 1000;

// The conventions the R layer passes: parallel integer vectors of
// numberings (0 grid, 1 weeknum, 2 strftime) and weekdays 1..7.
struct convention_table {
  const int *systems;
  const int *firstdays;
  R_xlen_t count;
};

constexpr R_xlen_t max_conventions = 32;

convention_table checked_conventions(SEXP systems, SEXP firstdays) {
  if (TYPEOF(systems) != INTSXP || TYPEOF(firstdays) != INTSXP ||
      XLENGTH(systems) != XLENGTH(firstdays) || XLENGTH(systems) > max_conventions)
    internal_error("INTERNAL ERROR: week conventions passed without their table.");
  const R_xlen_t count = XLENGTH(systems);
  const int *s = INTEGER_RO(systems);
  const int *f = INTEGER_RO(firstdays);
  for (R_xlen_t c = 0; c < count; ++c) {
    if (s[c] < 0 || s[c] > 2 || f[c] < 1 || f[c] > 7)
      internal_error("INTERNAL ERROR: a week convention with an unknown numbering or weekday.");
  }
  return {s, f, count};
}

// Year and week number i, read: `why` names a value that is not a whole
// number; `known` is false when either is NA, `in_range` false when either
// lies beyond every numbering.
struct year_number {
  problem why = problem::none;
  int64_t year = 0;
  int64_t number = 0;
  bool known = false;
  bool in_range = true;
};

year_number read_year_number(const whole_number_reader &years, const whole_number_reader &numbers,
                             R_xlen_t i) {
  year_number out;
  bool year_missing = false, number_missing = false;
  problem year_problem = years.read(i, year_limit, &out.year, &year_missing);
  problem number_problem = numbers.read(i, number_limit, &out.number, &number_missing);
  if (year_problem == problem::out_of_range) {
    year_problem = problem::none;
    out.in_range = false;
  }
  if (number_problem == problem::out_of_range) {
    number_problem = problem::none;
    out.in_range = false;
  }
  out.known = !year_missing && !number_missing;
  out.why = year_problem != problem::none ? year_problem : number_problem;
  return out;
}

inline int day_or_na(int64_t day) {
  return day > INT32_MIN && day <= INT32_MAX ? static_cast<int>(day) : NA_INTEGER;
}

// Digits from s[*at] on, at most `most` of them; the count read.
int read_digits(const char *s, int *at, int most, int64_t *value) {
  int count = 0;
  *value = 0;
  while (count < most && s[*at] >= '0' && s[*at] <= '9') {
    *value = *value * 10 + (s[*at] - '0');
    ++*at;
    ++count;
  }
  return count;
}

// "YYYY-Www", "YYYYWww", "YYYY-ww", "YYYY/ww", "YYYY ww", "YYYYww", with a
// one-digit week after a "W" or a separator, spaces around the whole.
bool read_year_week(const char *s, int64_t *year, int64_t *number) {
  int at = 0;
  while (s[at] == ' ') ++at;
  if (read_digits(s, &at, 4, year) != 4) return false;
  bool marked = false;
  if (s[at] == '-' || s[at] == '/' || s[at] == ' ') {
    ++at;
    marked = true;
  }
  if (s[at] == 'W' || s[at] == 'w') {
    ++at;
    marked = true;
  }
  const int digits = read_digits(s, &at, 2, number);
  if (digits == 0 || (digits == 1 && !marked)) return false;
  while (s[at] == ' ') ++at;
  return s[at] == '\0';
}

}  // namespace
}  // namespace kivund

extern "C" {

// The first and last day of week `number` of `year` in one numbering on
// the weeks of `firstday`: list(first, last) of day numbers, NA for NA
// input and for a week the numbering does not have in that year. Year and
// number have length 1 or n; a value that is not a whole number stops it.
SEXP days_of_week_numbers(SEXP year, SEXP number, SEXP system, SEXP firstday) {
  const int f = kivund::checked_firstday(firstday);
  if (TYPEOF(system) != INTSXP || XLENGTH(system) != 1 || INTEGER_RO(system)[0] < 0 ||
      INTEGER_RO(system)[0] > 2)
    kivund::internal_error("INTERNAL ERROR: days_of_week_numbers called without a numbering.");
  const auto numbering = static_cast<kivund::numbering>(INTEGER_RO(system)[0]);
  const kivund::whole_number_reader years(year), numbers(number);
  const R_xlen_t n = years.count == 1 ? numbers.count : years.count;
  if (numbers.count != 1 && numbers.count != n)
    kivund::internal_error("INTERNAL ERROR: days_of_week_numbers called with unrecycled arguments.");
  int *first = nullptr, *last = nullptr;
  SEXP days = PROTECT(kivund::integer_pair("first", "last", n, &first, &last));
  R_xlen_t bad = 0;
  kivund::problem why = kivund::problem::none;
  for (R_xlen_t i = 0; i < n; ++i) {
    const kivund::year_number row = kivund::read_year_number(years, numbers, i);
    if ((why = row.why) != kivund::problem::none) {
      bad = i + 1;
      break;
    }
    first[i] = last[i] = NA_INTEGER;
    if (!row.known || !row.in_range) continue;
    const kivund::day_span span =
        kivund::week_number_days(numbering, kivund::bounds_of_year(row.year), row.number, f);
    if (span.empty()) continue;
    first[i] = kivund::day_or_na(span.first);
    last[i] = kivund::day_or_na(span.last);
  }
  SEXP out = kivund::checked_result(days, bad, why);
  UNPROTECT(1);
  return out;
}

// For each convention (parallel vectors `systems` and `firstdays`), how
// many rows it agrees with: the date lies in the week the year and number
// name. Returns list(counts, known, unmatched) within a checked result:
// counts, a double matrix of a row per convention and the columns
// (agree, first, last), the rows it agrees with and, of those, the rows
// whose date is the week's first or last day; known, the number of rows
// with a date, a year and a number; unmatched, the 1-based positions of the
// known rows that no convention agrees with. Date, year and number all
// have length n.
SEXP count_week_conventions(SEXP date, SEXP year, SEXP number, SEXP systems, SEXP firstdays) {
  const kivund::convention_table table = kivund::checked_conventions(systems, firstdays);
  const kivund::number_column dates(date, "INTERNAL ERROR: dates passed neither as integers nor as doubles.");
  const kivund::whole_number_reader years(year), numbers(number);
  const R_xlen_t n = XLENGTH(date);
  if (years.count != n || numbers.count != n)
    kivund::internal_error("INTERNAL ERROR: count_week_conventions called with unequal lengths.");
  int64_t agree[kivund::max_conventions] = {0}, on_first[kivund::max_conventions] = {0},
          on_last[kivund::max_conventions] = {0};
  // Positions of the rows no convention agrees with: at most n.
  SEXP unmatched_vector = PROTECT(Rf_allocVector(REALSXP, n));
  double *unmatched = REAL(unmatched_vector);
  R_xlen_t unmatched_count = 0, known_count = 0, bad = 0;
  kivund::problem why = kivund::problem::none;
  for (R_xlen_t i = 0; i < n; ++i) {
    const kivund::year_number row = kivund::read_year_number(years, numbers, i);
    if ((why = row.why) != kivund::problem::none) {
      bad = i + 1;
      break;
    }
    double day_value = 0;
    if (!row.known || !kivund::read_day(dates, i, &day_value)) continue;
    ++known_count;
    bool any = false;
    // Days beyond the years any week number can name match none.
    if (row.in_range && std::fabs(day_value) < 4e10) {
      const int64_t day = static_cast<int64_t>(day_value);
      const kivund::year_bounds bounds = kivund::bounds_of_year(row.year);
      for (R_xlen_t c = 0; c < table.count; ++c) {
        const kivund::day_span span = kivund::week_number_days(
            static_cast<kivund::numbering>(table.systems[c]), bounds, row.number, table.firstdays[c]);
        if (day < span.first || day > span.last) continue;
        any = true;
        ++agree[c];
        on_first[c] += day == span.first;
        on_last[c] += day == span.last;
      }
    }
    if (!any) unmatched[unmatched_count++] = static_cast<double>(i + 1);
  }
  const char *names[] = {"counts", "known", "unmatched", ""};
  SEXP value = PROTECT(Rf_mkNamed(VECSXP, names));
  SEXP counts = Rf_allocMatrix(REALSXP, static_cast<int>(table.count), 3);
  SET_VECTOR_ELT(value, 0, counts);
  double *cell = REAL(counts);
  for (R_xlen_t c = 0; c < table.count; ++c) {
    cell[c] = static_cast<double>(agree[c]);
    cell[c + table.count] = static_cast<double>(on_first[c]);
    cell[c + 2 * table.count] = static_cast<double>(on_last[c]);
  }
  SET_VECTOR_ELT(value, 1, Rf_ScalarReal(static_cast<double>(known_count)));
  SEXP positions = Rf_allocVector(REALSXP, unmatched_count);
  SET_VECTOR_ELT(value, 2, positions);
  double *position = REAL(positions);
  for (R_xlen_t k = 0; k < unmatched_count; ++k) position[k] = unmatched[k];
  SEXP out = kivund::checked_result(value, bad, why);
  UNPROTECT(2);
  return out;
}

// Year and week number of each label ("2024-W03", "2024W3", "2024-03",
// "202403"), NA for NA; stops at the first label of another form.
SEXP read_week_numbers(SEXP label) {
  if (TYPEOF(label) != STRSXP)
    kivund::internal_error("INTERNAL ERROR: read_week_numbers called on something other than text.");
  const R_xlen_t n = XLENGTH(label);
  int *years = nullptr, *weeks = nullptr;
  SEXP parts = PROTECT(kivund::integer_pair("year", "week", n, &years, &weeks));
  R_xlen_t bad = 0;
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP text = STRING_ELT(label, i);
    years[i] = weeks[i] = NA_INTEGER;
    if (text == NA_STRING) continue;
    int64_t y = 0, w = 0;
    if (!kivund::read_year_week(R_CHAR(text), &y, &w)) {
      bad = i + 1;
      break;
    }
    years[i] = static_cast<int>(y);
    weeks[i] = static_cast<int>(w);
  }
  SEXP out = kivund::checked_result(parts, bad, bad > 0 ? kivund::problem::malformed : kivund::problem::none);
  UNPROTECT(1);
  return out;
}

}  // extern "C"
