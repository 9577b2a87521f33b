// Kernels of the season tables: the weeks missing from each series of a
// weekly table (complete_season_weeks()), and the summaries of each row of
// a matrix of earlier seasons' values (season_baseline()).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kivund.h"

namespace {

// The quantile of sorted values v[0..n-1] at probability p, as R's
// quantile(type = 7) takes it: (1 - f) v[j] + f v[j + 1] at j + f =
// (n - 1) p, and v[j] itself where f is 0 or the two are equal, so that an
// infinity among the values is a quantile, not NaN (the form
// v[j] + f (v[j + 1] - v[j]) makes Inf - Inf of two equal infinities, and
// NaN of 0 * Inf at an exact position).
double sorted_quantile(const double *v, R_xlen_t n, double p) {
  const double h = static_cast<double>(n - 1) * p;
  const double low = std::floor(h);
  const R_xlen_t j = static_cast<R_xlen_t>(low);
  if (j + 1 >= n) return v[n - 1];
  const double f = h - low;
  if (f == 0 || v[j] == v[j + 1]) return v[j];
  return (1 - f) * v[j] + f * v[j + 1];
}

// list(<first_name> = first, <second_name> = second), of two vectors the
// caller has protected.
SEXP named_pair(const char *first_name, SEXP first, const char *second_name, SEXP second) {
  const char *names[] = {first_name, second_name, ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, first);
  SET_VECTOR_ELT(out, 1, second);
  UNPROTECT(1);
  return out;
}

}  // namespace

extern "C" {

// The (series, week) pairs missing from a table: every week from `first` to
// `last` for every series 1..`count`, less those that `series` and `weeks`
// (one pair per row; NA weeks and weeks outside the span count for none)
// hold. list(series, weeks), in series order, then week order.
SEXP missing_series_weeks(SEXP series, SEXP weeks, SEXP count, SEXP first, SEXP last) {
  if (TYPEOF(series) != INTSXP || TYPEOF(weeks) != INTSXP || XLENGTH(series) != XLENGTH(weeks) ||
      TYPEOF(count) != INTSXP || XLENGTH(count) != 1 || TYPEOF(first) != INTSXP ||
      XLENGTH(first) != 1 || TYPEOF(last) != INTSXP || XLENGTH(last) != 1)
    kivund::internal_error("INTERNAL ERROR: missing_series_weeks called with malformed arguments.");
  const int groups = INTEGER_RO(count)[0];
  const int lo = INTEGER_RO(first)[0];
  const int hi = INTEGER_RO(last)[0];
  if (groups < 0 || lo == NA_INTEGER || hi == NA_INTEGER || hi < lo)
    kivund::internal_error("INTERNAL ERROR: missing_series_weeks called without a span.");
  const int64_t span = static_cast<int64_t>(hi) - lo + 1;
  const int64_t cells = span * groups;
  if (cells > static_cast<int64_t>(R_XLEN_T_MAX))
    kivund::internal_error("INTERNAL ERROR: missing_series_weeks called with too many cells.");
  const R_xlen_t n = XLENGTH(series);
  const int *g = INTEGER_RO(series);
  const int *w = INTEGER_RO(weeks);
  // One byte per cell: whether the table holds it.
  unsigned char *held = reinterpret_cast<unsigned char *>(R_alloc(static_cast<size_t>(cells) + 1, 1));
  std::memset(held, 0, static_cast<size_t>(cells) + 1);
  R_xlen_t present = 0;
  for (R_xlen_t i = 0; i < n; ++i) {
    if (g[i] == NA_INTEGER || g[i] < 1 || g[i] > groups)
      kivund::internal_error("INTERNAL ERROR: missing_series_weeks given a series out of range.");
    if (w[i] == NA_INTEGER || w[i] < lo || w[i] > hi) continue;
    unsigned char &cell = held[(static_cast<int64_t>(g[i]) - 1) * span + (w[i] - lo)];
    present += cell == 0;
    cell = 1;
  }
  const R_xlen_t missing = static_cast<R_xlen_t>(cells) - present;
  SEXP out_series = PROTECT(Rf_allocVector(INTSXP, missing));
  SEXP out_weeks = PROTECT(Rf_allocVector(INTSXP, missing));
  int *os = INTEGER(out_series);
  int *ow = INTEGER(out_weeks);
  R_xlen_t k = 0;
  for (int64_t c = 0; c < cells; ++c) {
    if (held[c]) continue;
    os[k] = static_cast<int>(c / span) + 1;
    ow[k] = static_cast<int>(lo + c % span);
    ++k;
  }
  SEXP out = named_pair("series", out_series, "weeks", out_weeks);
  UNPROTECT(2);
  return out;
}

// Summaries of each row of a numeric matrix (rows x columns, by column), NA
// left out: a matrix of one row per row and the columns n (values present),
// mean, median, min, max and the quantiles at `probs` (type 7). A row
// without values gives n = 0 and NA for the rest.
SEXP row_summaries(SEXP values, SEXP rows, SEXP probs) {
  if (TYPEOF(values) != REALSXP || TYPEOF(rows) != REALSXP || XLENGTH(rows) != 1 ||
      TYPEOF(probs) != REALSXP)
    kivund::internal_error("INTERNAL ERROR: row_summaries called with malformed arguments.");
  // Rows beyond every R_xlen_t (or NaN) would not even convert.
  const double row_count = REAL_RO(rows)[0];
  const bool countable = row_count > -1 && row_count <= static_cast<double>(R_XLEN_T_MAX);
  const R_xlen_t n = countable ? static_cast<R_xlen_t>(row_count) : -1;
  const R_xlen_t total = XLENGTH(values);
  if (n < 0 || (n == 0 ? total != 0 : total % n != 0))
    kivund::internal_error("INTERNAL ERROR: row_summaries given a matrix of the wrong size.");
  const R_xlen_t width = n == 0 ? 0 : total / n;
  const R_xlen_t nprobs = XLENGTH(probs);
  const double *v = REAL_RO(values);
  const double *p = REAL_RO(probs);
  for (R_xlen_t q = 0; q < nprobs; ++q)
    if (!(p[q] >= 0 && p[q] <= 1))
      kivund::internal_error("INTERNAL ERROR: row_summaries given a probability outside 0 to 1.");
  const R_xlen_t columns = 5 + nprobs;
  SEXP result = PROTECT(Rf_allocMatrix(REALSXP, static_cast<int>(n), static_cast<int>(columns)));
  double *out = REAL(result);
  double *row = reinterpret_cast<double *>(R_alloc(static_cast<size_t>(width) + 1, sizeof(double)));
  for (R_xlen_t i = 0; i < n; ++i) {
    R_xlen_t m = 0;
    double sum = 0;
    for (R_xlen_t j = 0; j < width; ++j) {
      const double x = v[i + j * n];
      if (std::isnan(x)) continue;
      row[m++] = x;
      sum += x;
    }
    out[i] = static_cast<double>(m);
    if (m == 0) {
      for (R_xlen_t c = 1; c < columns; ++c) out[i + c * n] = NA_REAL;
      continue;
    }
    std::sort(row, row + m);
    out[i + 1 * n] = sum / static_cast<double>(m);
    out[i + 2 * n] = sorted_quantile(row, m, 0.5);
    out[i + 3 * n] = row[0];
    out[i + 4 * n] = row[m - 1];
    for (R_xlen_t q = 0; q < nprobs; ++q) out[i + (5 + q) * n] = sorted_quantile(row, m, p[q]);
  }
  UNPROTECT(1);
  return result;
}

}  // extern "C"
