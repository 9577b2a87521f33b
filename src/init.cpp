// Registers the .Call routines and closes every other way of reaching them.

#include <R_ext/Rdynload.h>

#include "kivund.h"

namespace {

// R stores every routine as a DL_FUNC. Going through void (*)() is the cast
// between function types that compilers accept without a warning.
#define CALL_ROUTINE(name, n_args) \
  { #name, reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(&name)), n_args }

const R_CallMethodDef call_routines[] = {
    CALL_ROUTINE(as_grouped_week_from_date, 3),
    CALL_ROUTINE(as_date_from_isoweek, 1),
    CALL_ROUTINE(as_date_from_epiweek, 1),
    CALL_ROUTINE(as_date_from_yearweek, 2),
    CALL_ROUTINE(as_grouped_week_from_plain_date, 3),
    CALL_ROUTINE(format_week_labels, 2),
    CALL_ROUTINE(parse_week_text, 3),
    CALL_ROUTINE(week_label_part, 3),
    CALL_ROUTINE(make_weeks, 4),
    CALL_ROUTINE(shift_weeks, 2),
    CALL_ROUTINE(week_days_covered, 4),
    CALL_ROUTINE(group_utc_seconds, 2),
    CALL_ROUTINE(utc_day_span, 1),
    CALL_ROUTINE(group_zoned_seconds, 3),
    CALL_ROUTINE(zoned_midnights, 2),
    CALL_ROUTINE(group_posixlt_dates, 4),
    CALL_ROUTINE(week_extremes, 2),
    CALL_ROUTINE(format_week_layout, 3),
    CALL_ROUTINE(week_season_part, 4),
    CALL_ROUTINE(week_season_codes, 3),
    CALL_ROUTINE(make_season_weeks, 6),
    CALL_ROUTINE(move_to_season, 6),
    CALL_ROUTINE(days_of_week_numbers, 4),
    CALL_ROUTINE(count_week_conventions, 5),
    CALL_ROUTINE(read_week_numbers, 1),
    CALL_ROUTINE(rebin_counts, 10),
    CALL_ROUTINE(group_ids, 1),
    CALL_ROUTINE(missing_series_weeks, 5),
    CALL_ROUTINE(row_summaries, 3),
    {nullptr, nullptr, 0}};

#undef CALL_ROUTINE

}  // namespace

extern "C" attribute_visible void R_init_kivund(DllInfo *dll) {
  R_registerRoutines(dll, nullptr, call_routines, nullptr, nullptr);
  // No lookup by symbol-table search, and no call by a name string: only the
  // registered symbol objects (C_*) reach the routines.
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
