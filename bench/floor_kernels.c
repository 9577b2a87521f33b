/* Reference kernels for the benchmark, compiled by the script itself with
 * R's default flags (R CMD SHLIB).
 *
 * A floor kernel does what every kivund conversion must do and nothing more:
 * read the input once, allocate an integer result and write one 32-bit value
 * per element. It sets the memory-bound floor a conversion is compared with.
 * The empty call measures what .Call itself costs. */

#include <stdint.h>
#include <string.h>

#include <R_ext/Rdynload.h>
#include <Rinternals.h>

/* Keeps the low half of each double: a move, no arithmetic. */
SEXP floor_from_double(SEXP x) {
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(INTSXP, n));
  const double *in = REAL_RO(x);
  int *res = INTEGER(out);
  for (R_xlen_t i = 0; i < n; ++i) {
    uint64_t bits;
    memcpy(&bits, in + i, sizeof bits);
    res[i] = (int)(uint32_t)bits;
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_from_int(SEXP x) {
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(INTSXP, n));
  const int *in = INTEGER_RO(x);
  int *res = INTEGER(out);
  for (R_xlen_t i = 0; i < n; ++i) res[i] = in[i];
  UNPROTECT(1);
  return out;
}

SEXP empty_call(SEXP x, SEXP type, SEXP firstday) {
  (void)type;
  (void)firstday;
  return x;
}

static const R_CallMethodDef routines[] = {
    {"floor_from_double", (DL_FUNC)&floor_from_double, 1},
    {"floor_from_int", (DL_FUNC)&floor_from_int, 1},
    {"empty_call", (DL_FUNC)&empty_call, 3},
    {NULL, NULL, 0}};

void R_init_floor_kernels(DllInfo *dll) {
  R_registerRoutines(dll, NULL, routines, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
}
