# vctrs methods, so that dplyr, tidyr and tibble keep weeks as weeks:
# weeks of one kind combine with each other, with unspecified NA and with
# week labels (read in the week's kind); two kinds of week are an error that
# says what to do. vctrs dispatches these on the first class only, so they
# are registered for every pair of first classes (registration.R).

ptype2_week <- function(x, y, ..., x_arg = "", y_arg = "") {
  if (is.character(y)) return(x[0])
  if (is.character(x)) return(y[0])
  if (!same_kind(x, y)) stop_incompatible_weeks(x, y, x_arg, y_arg)
  x[0]
}

cast_week <- function(x, to, ..., x_arg = "", to_arg = "") {
  if (is.character(to)) return(format_week(x))
  if (is.character(x)) return(as_same_kind(x, to))
  if (!same_kind(x, to)) {
    vctrs::stop_incompatible_cast(x, to, x_arg = x_arg, to_arg = to_arg,
                                  details = kind_conversion_hint(x, to))
  }
  x
}

stop_incompatible_weeks <- function(x, y, x_arg, y_arg) {
  vctrs::stop_incompatible_type(x, y, x_arg = x_arg, y_arg = y_arg,
                                details = kind_conversion_hint(y, x))
}

kind_conversion_hint <- function(from, to) {
  constructor <- switch(oldClass(to)[1],
                        kivund_isoweek = "as_isoweek()",
                        kivund_epiweek = "as_epiweek()",
                        sprintf("as_yearweek(firstday = %d)", week_firstday(to)))
  sprintf("%s and %s are different kinds of week: convert one kind to the other first, with %s.",
          capitalise(week_kind(from)), week_kind(to), constructor)
}

ptype_abbr_week <- function(x, ...) week_kind_abbr(x)

ptype_full_week <- function(x, ...) {
  cls <- oldClass(x)
  if (identical(cls, "kivund_isoweek")) return("isoweek")
  if (identical(cls, "kivund_epiweek")) return("epiweek")
  paste0("yearweek<", capitalise(weekday_names[week_firstday(x)]), ">")
}
