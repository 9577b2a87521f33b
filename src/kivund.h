#ifndef KIVUND_KIVUND_H
#define KIVUND_KIVUND_H

// The .Call routines of kivund. Each takes and returns R objects only; the
// registration table in init.cpp lists them with their argument counts.

#include <R_ext/Visibility.h>
#include <Rinternals.h>

// The package builds with hidden visibility; these routines and the init hook
// are the library's only exported symbols.

extern "C" {

// Groups a Date vector into week indices on the grid of `firstday` and tags
// the result with the week class chosen from `firstday` and `type`.
attribute_visible SEXP as_grouped_week_from_date(SEXP x, SEXP type, SEXP firstday);

// Turn week indices back into the integer-stored Date that starts each week.
attribute_visible SEXP as_date_from_isoweek(SEXP x);
attribute_visible SEXP as_date_from_epiweek(SEXP x);
attribute_visible SEXP as_date_from_yearweek(SEXP x, SEXP firstday);

}

#endif
