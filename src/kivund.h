#ifndef KIVUND_KIVUND_H
#define KIVUND_KIVUND_H

// The .Call routines of kivund, the four core conversions between Dates and
// week indices first. Each takes and returns R objects only; the
// registration table in init.cpp lists them with their argument counts.
//
// Every routine may raise an R error with Rf_error(), which unwinds with a
// long jump past C++ destructors. So no frame that can reach Rf_error (or
// any R allocation, which can raise one too) may hold an object with a
// non-trivial destructor: the native code owns no resources, uses plain
// arrays and R vectors only, and protects every R vector it must keep.
//
// Faults that only a bug in kivund's own R code can reach are raised
// through kivund::internal_error(), with a message that begins
// "INTERNAL ERROR: " and names the routine.

#include <R_ext/Visibility.h>
#include <Rinternals.h>

// The package builds with hidden visibility; these routines and the init hook
// are the library's only exported symbols.

namespace kivund {

[[noreturn]] inline void internal_error(const char *message) {
  Rf_error("%s", message);
}

}  // namespace kivund

extern "C" {

// Groups a Date vector into week indices on the grid of `firstday` and tags
// the result with the week class chosen from `firstday` and `type`.
attribute_visible SEXP as_grouped_week_from_date(SEXP x, SEXP type, SEXP firstday);

// The same for a plain Date vector, keeping its names; NULL for anything
// else.
attribute_visible SEXP as_grouped_week_from_plain_date(SEXP x, SEXP type, SEXP firstday);

// Turn week indices back into the integer-stored Date that starts each week.
attribute_visible SEXP as_date_from_isoweek(SEXP x);
attribute_visible SEXP as_date_from_epiweek(SEXP x);
attribute_visible SEXP as_date_from_yearweek(SEXP x, SEXP firstday);

// Labels (layouts.cpp): "YYYY-Www" labels of week indices, and labels
// written in a layout of %G, %V and literal text.
attribute_visible SEXP format_week_labels(SEXP x, SEXP firstday);
attribute_visible SEXP format_week_layout(SEXP x, SEXP firstday, SEXP format);

// The reader of week text (reading.cpp): week indices read from dates and
// week labels, or from text in a layout, with the first unreadable element.
attribute_visible SEXP parse_week_text(SEXP x, SEXP firstday, SEXP format);

// Parts of weeks (week_parts.cpp): week-year or week number, weeks built
// from those two, and weeks shifted by whole numbers of weeks.
attribute_visible SEXP week_label_part(SEXP x, SEXP firstday, SEXP part);
attribute_visible SEXP make_weeks(SEXP year, SEXP number, SEXP firstday, SEXP length);
attribute_visible SEXP shift_weeks(SEXP x, SEXP by);
// How many days of each week lie within a period of days.
attribute_visible SEXP week_days_covered(SEXP x, SEXP firstday, SEXP from, SEXP to);

// Seasons of weeks (seasons.cpp): the season's year, the week's place in its
// season, or its place among slots that keep one for week 53; seasons as
// factor codes; weeks from seasons and week numbers, and moved to another
// season.
attribute_visible SEXP week_season_part(SEXP x, SEXP firstday, SEXP start, SEXP part);
attribute_visible SEXP week_season_codes(SEXP x, SEXP firstday, SEXP start);
attribute_visible SEXP make_season_weeks(SEXP season, SEXP number, SEXP firstday, SEXP start,
                                         SEXP week53, SEXP length);
attribute_visible SEXP move_to_season(SEXP x, SEXP firstday, SEXP start, SEXP target,
                                      SEXP relative, SEXP week53);

// Season tables (season_tables.cpp): the (series, week) pairs a weekly table
// lacks, and summaries of each row of a matrix of values.
attribute_visible SEXP missing_series_weeks(SEXP series, SEXP weeks, SEXP count, SEXP first,
                                            SEXP last);
attribute_visible SEXP row_summaries(SEXP values, SEXP rows, SEXP probs);

// The least and greatest week index, read in place (week_extremes.cpp).
attribute_visible SEXP week_extremes(SEXP x, SEXP na_rm);

// Date-times (datetimes.cpp): weeks of instants in UTC, the span of their
// UTC days, and instants in a named zone.
attribute_visible SEXP group_utc_seconds(SEXP x, SEXP firstday);
attribute_visible SEXP utc_day_span(SEXP x);
// Weeks of instants in a time zone, from the zone's offsets as the R layer
// learns them (a zone table), and the instant of each day's local midnight;
// both list the elements the table cannot answer.
attribute_visible SEXP group_zoned_seconds(SEXP x, SEXP zone, SEXP firstday);
attribute_visible SEXP zoned_midnights(SEXP days, SEXP zone);
// Weeks of the dates in the fields of a POSIXlt.
attribute_visible SEXP group_posixlt_dates(SEXP mday, SEXP mon, SEXP year, SEXP firstday);

// Week numbers of other software (conventions.cpp): the days a year and
// week number name in a numbering, which conventions agree with dates and
// week numbers, and year and week number read from labels.
attribute_visible SEXP days_of_week_numbers(SEXP year, SEXP number, SEXP system, SEXP firstday);
attribute_visible SEXP count_week_conventions(SEXP date, SEXP year, SEXP number, SEXP systems,
                                              SEXP firstdays);
attribute_visible SEXP read_week_numbers(SEXP label);

// Counts moved from their weeks or runs of days to the weeks of another
// grid, by group (rebin.cpp).
attribute_visible SEXP rebin_counts(SEXP group, SEXP group_count, SEXP from, SEXP to,
                                    SEXP source_firstday, SEXP count, SEXP profile,
                                    SEXP target_firstday, SEXP whole, SEXP order);
// Rows numbered by the group of their values in a list of columns
// (group_ids.cpp).
attribute_visible SEXP group_ids(SEXP columns);

}

#endif
