#' Seasons as values
#'
#' [week_season()] gives seasons as a vector of class `kivund_season`: the
#' seasons' names as text (`"2026/27"`, `"2026-27"` or, with `start = 1`,
#' `"2026"`), with the week number the seasons start at and the text between
#' the two years kept as attributes. Seasons behave as the seasons they name,
#' whatever else is in the data:
#'
#' * They compare with seasons, with season names (`"2020/21"`, `"2020-21"`)
#'   and with the years seasons start in (`2020`), in time order, whether or
#'   not that season is present: `filter(season >= "2020/21")`.
#' * They sort, `table()`, `factor()`, `split()`, dplyr groups and ggplot2
#'   legends (a discrete, ordinal scale) in time order: `sort(unique(season))`
#'   gives the seasons present, from the earliest. (A season vector has no
#'   `levels()`: it is not a factor, so that `rbind()` keeps it.)
#' * They combine with each other and with season names, across tables
#'   computed apart: `c()`, `rbind()` of data frames, `dplyr::bind_rows()`,
#'   `vctrs::vec_c()`. The result is written with the first vector's
#'   separator.
#' * `season + 1` is the next season, `season - 1` the previous one, and the
#'   difference of two seasons is the number of seasons between them.
#' * `as.integer()` gives the year each season starts in, as
#'   [week_season_year()] does; `as.character()` and `format()` the names;
#'   `summary()` how many of each season, as for a factor.
#'
#' Seasons that start at different week numbers (`start = 40` and
#' `start = 27`) name different spans of weeks under the same names: they
#' never compare or combine, and meeting is an error of class
#' `kivund_error_mixed_kinds`. Text that is not a season name is an error of
#' class `kivund_error_unreadable`. Seasons are named the same way for every
#' kind of week (ISO and MMWR seasons 2026/27 combine), as reports name them.
#'
#' `match()` and `%in%` compare the names as text: `season %in% "2020/21"`.
#'
#' @return Season vectors keep their class through subsetting, `c()`,
#'   `rep()`, `unique()`, `sort()` and data frames.
#' @seealso [week_season()], which makes them.
#' @examples
#' w <- as_isoweek(c("2019-W45", "2021-W02", "2021-W50", NA))
#' s <- week_season(w)
#' s
#' s >= "2020/21"
#' s == 2021
#' s + 1
#' as.integer(s)
#' sort(unique(s))
#' c(s, week_season(as_isoweek("2016-W40"), sep = "-"))
#' table(c(s, s[1]))
#' @name season-values
NULL

# A season vector: the seasons' names as text, class "kivund_season", and
# attributes "start" (the week number seasons start at, 1 to 52) and "sep"
# (the text between the two years). The class and its attributes are a
# stored format: they never change.
new_seasons <- function(years, start, sep) {
  labels <- rep(NA_character_, length(years))
  known <- !is.na(years)
  if (any(known)) {
    distinct <- unique(years[known])
    labels[known] <- season_labels(distinct, start, sep)[match(years[known], distinct)]
  }
  season_vector(labels, start, sep)
}

season_vector <- function(labels, start, sep) {
  structure(labels, start = start, sep = sep, class = "kivund_season")
}

is_season <- function(x) inherits(x, "kivund_season")

season_start <- function(x) attr(x, "start", exact = TRUE)

season_sep <- function(x) attr(x, "sep", exact = TRUE)

# The year each season starts in. Each distinct name is read once.
season_years <- function(x) {
  text <- season_text(x)
  found <- season_names(text)
  years <- read_season_labels(text[found$rows], season_start(x), "x", position = NULL)
  as.integer(years[found$code])
}

# The distinct names of seasons (a handful over millions of rows), as
# list(code, rows): each element's name numbered as they first appear, and
# where each first appears. Found by the grouping of the data-frame
# functions; a long vector, which it does not take, by match().
season_names <- function(text) {
  if (length(text) < .Machine$integer.max) return(native_group_ids(list(text)))
  rows <- which(!duplicated(text))
  list(code = match(text, text[rows]), rows = rows)
}

season_text <- function(x) {
  text <- unclass(x)
  attributes(text) <- NULL
  text
}

# Seasons, season names, years and NA as the years of seasons that start at
# week `start`, for comparisons and for values put into season vectors.
season_values_as_years <- function(value, start, arg, call = user_call()) {
  if (is_season(value)) {
    if (!identical(season_start(value), start)) abort_mixed_seasons(start, season_start(value), call)
    return(season_years(value))
  }
  years <- read_seasons(value, start, arg)
  if (any(abs(years) > .Machine$integer.max, na.rm = TRUE)) {
    abort_kivund(sprintf("`%s` must give seasons kivund can represent.", arg),
                 "kivund_error_out_of_range", arg = arg, call = call)
  }
  as.integer(years)
}

abort_mixed_seasons <- function(start, other, call = user_call()) {
  abort_kivund(
    bullets("Can't combine seasons that start at different weeks.",
            x = sprintf("Seasons from week %d meet seasons from week %d.", start, other),
            i = "Make both with the same `start`, with `week_season(week, start = ...)`."),
    "kivund_error_mixed_kinds",
    x_kind = sprintf("seasons from week %d", start), y_kind = sprintf("seasons from week %d", other),
    call = call
  )
}

#' @export
format.kivund_season <- function(x, ...) {
  out <- unclass_names(as.vector(unclass(x)))
  out[is.na(out)] <- "NA"
  keep_names(out, x)
}

#' @export
as.character.kivund_season <- function(x, ...) {
  keep_names(unclass_names(as.vector(unclass(x))), x)
}

#' @export
print.kivund_season <- function(x, ...) {
  if (length(x)) {
    print(as.character(x), quote = FALSE, ...)
  } else {
    cat("<season>[0]\n")
  }
  start <- season_start(x)
  cat(if (start == 1L) "Seasons: week-years\n" else sprintf("Seasons from week %d\n", start))
  invisible(x)
}

#' @export
as.integer.kivund_season <- function(x, ...) season_years(x)

#' @export
as.double.kivund_season <- function(x, ...) as.double(season_years(x))

#' @export
xtfrm.kivund_season <- function(x) season_years(x)

#' @export
mtfrm.kivund_season <- function(x) as.character(x)

#' @export
`[.kivund_season` <- function(x, ...) restore_seasons(NextMethod(), x)

#' @export
`[[.kivund_season` <- function(x, ...) restore_seasons(NextMethod(), x)

#' @export
`[<-.kivund_season` <- function(x, ..., value) {
  labels <- unclass(x)
  labels[...] <- as.vector(unclass(as_same_seasons(value, x, "value")))
  restore_seasons(labels, x)
}

#' @export
`[[<-.kivund_season` <- function(x, ..., value) {
  labels <- unclass(x)
  labels[[...]] <- as.vector(unclass(as_same_seasons(value, x, "value")))
  restore_seasons(labels, x)
}

#' @export
`length<-.kivund_season` <- function(x, value) {
  restore_seasons(`length<-`(unclass(x), value), x)
}

#' @export
rep.kivund_season <- function(x, ...) restore_seasons(NextMethod(), x)

#' @export
unique.kivund_season <- function(x, incomparables = FALSE, ...) {
  if (!identical(incomparables, FALSE) || ...length()) {
    return(restore_seasons(unique(as.vector(unclass(x)), incomparables = incomparables, ...), x))
  }
  text <- season_text(x)
  restore_seasons(text[season_names(text)$rows], x)
}

#' @export
c.kivund_season <- function(...) {
  parts <- list(...)
  first <- parts[[1L]]
  labels <- lapply(parts, function(part) {
    keep_names(as.vector(unclass(as_same_seasons(part, first, "..."))), part)
  })
  restore_seasons(unlist(labels), first)
}

#' @export
as.data.frame.kivund_season <- function(x, row.names = NULL, optional = FALSE, ...,
                                        nm = deparse1(substitute(x))) {
  force(nm)
  as.data.frame.vector(x, row.names = row.names, optional = optional, ..., nm = nm)
}

# How many of each season, in time order, as for a factor.
#' @export
summary.kivund_season <- function(object, ...) summary(factor(object), ...)

#' @export
as.list.kivund_season <- function(x, ...) lapply(seq_along(x), function(i) x[i])

#' @export
Ops.kivund_season <- function(e1, e2) {
  if (nargs() == 1L) {
    abort_kivund(sprintf("Can't apply unary `%s` to seasons.", .Generic),
                 "kivund_error_operation", op = .Generic)
  }
  season <- if (is_season(e1)) e1 else e2
  start <- season_start(season)
  if (.Generic %in% c("==", "!=", "<", "<=", ">", ">=")) {
    x <- season_values_as_years(e1, start, "e1")
    y <- season_values_as_years(e2, start, "e2")
    out <- get(.Generic, envir = baseenv())(x, y)
    return(if (is_season(e1)) keep_names(out, e1) else keep_names(out, e2))
  }
  if (.Generic == "-" && is_season(e1) && is_season(e2)) {
    return(season_values_as_years(e1, start, "e1") - season_values_as_years(e2, start, "e2"))
  }
  if (.Generic %in% c("+", "-") && !(.Generic == "-" && !is_season(e1))) {
    n <- check_whole_numbers(if (is_season(e1)) e2 else e1, "n")
    if (any(n != trunc(n), na.rm = TRUE)) {
      abort_argument("Seasons move by whole numbers of seasons only.", "n")
    }
    years <- as.double(season_years(season))
    moved <- if (.Generic == "+") years + n else years - n
    if (any(abs(moved) > 2e7, na.rm = TRUE)) {
      abort_kivund("Can't shift seasons that far.", "kivund_error_out_of_range")
    }
    out <- new_seasons(as.integer(moved), start, season_sep(season))
    return(keep_names(out, season))
  }
  abort_kivund(
    bullets(sprintf("Can't apply `%s` to seasons.", .Generic),
            i = "Seasons compare, and move by whole numbers of seasons with `+` and `-`."),
    "kivund_error_operation", op = .Generic
  )
}

#' @export
Summary.kivund_season <- function(..., na.rm = FALSE) {
  if (!.Generic %in% c("min", "max", "range")) {
    abort_kivund(sprintf("Can't take `%s()` of seasons.", .Generic), "kivund_error_operation",
                 op = .Generic)
  }
  parts <- list(...)
  all <- do.call(c, parts)
  years <- season_years(all)
  found <- get(.Generic, envir = baseenv())(years, na.rm = na.rm)
  if (!length(years) || all(is.na(years))) found <- rep(NA_integer_, length(found))
  new_seasons(as.integer(found), season_start(all), season_sep(all))
}

# Subsets and replacements keep the season attributes.
restore_seasons <- function(labels, template) {
  attributes(labels) <- c(attributes(labels)[intersect(names(attributes(labels)), "names")],
                          list(start = season_start(template), sep = season_sep(template),
                               class = "kivund_season"))
  labels
}

# `value` as seasons written like `template`: seasons of its start
# (rewritten with its separator when they have another), season names,
# years, NA.
as_same_seasons <- function(value, template, arg, call = user_call()) {
  if (is.null(value)) return(template[0])
  start <- season_start(template)
  sep <- season_sep(template)
  if (is_season(value) && identical(season_start(value), start) && identical(season_sep(value), sep)) {
    return(value)
  }
  keep_names(new_seasons(season_values_as_years(value, start, arg, call), start, sep), value)
}

# vctrs: seasons combine with seasons of the same start and with text,
# which is read as season names; they order by the years they start in.

ptype2_season <- function(x, y, ..., x_arg = "", y_arg = "", call = NULL) {
  if (is_season(x) && is_season(y) && !identical(season_start(x), season_start(y))) {
    abort_mixed_seasons(season_start(x), season_start(y), call %||% user_call())
  }
  if (is_season(x)) x[0] else y[0]
}

cast_season <- function(x, to, ..., x_arg = "", to_arg = "", call = NULL) {
  if (is.character(to) && !is.object(to)) return(as.character(x))
  as_same_seasons(x, to, if (nzchar(x_arg)) x_arg else "x", call %||% user_call())
}

#' @exportS3Method vctrs::vec_ptype2
vec_ptype2.kivund_season.kivund_season <- ptype2_season
#' @exportS3Method vctrs::vec_ptype2
vec_ptype2.kivund_season.character <- ptype2_season
#' @exportS3Method vctrs::vec_ptype2
vec_ptype2.character.kivund_season <- ptype2_season
#' @exportS3Method vctrs::vec_cast
vec_cast.kivund_season.kivund_season <- cast_season
#' @exportS3Method vctrs::vec_cast
vec_cast.kivund_season.character <- cast_season
#' @exportS3Method vctrs::vec_cast
vec_cast.character.kivund_season <- cast_season

#' @exportS3Method vctrs::vec_proxy_compare
vec_proxy_compare.kivund_season <- function(x, ...) season_years(x)

#' @exportS3Method vctrs::vec_proxy_order
vec_proxy_order.kivund_season <- function(x, ...) season_years(x)

#' @exportS3Method vctrs::vec_ptype_abbr
vec_ptype_abbr.kivund_season <- function(x, ...) "season"

#' @exportS3Method vctrs::vec_ptype_full
vec_ptype_full.kivund_season <- function(x, ...) sprintf("season<W%02d>", season_start(x))

# On a plot, seasons are a discrete scale in time order, as an ordered
# factor is.
#' @exportS3Method ggplot2::scale_type
scale_type.kivund_season <- function(x) c("ordinal", "discrete")
