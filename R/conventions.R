#' Find the week convention of dates and week numbers
#'
#' Weekly data that come from elsewhere carry a date and a week number, and
#' which convention numbered the weeks is rarely written down: ISO weeks,
#' MMWR (epi) weeks, weeks of another start day, Excel's `WEEKNUM()` or
#' `strftime()`'s `%U` or `%W`. `week_convention()` tries them all on every
#' row and says which agree with the data, best first, and whether the date
#' is the first day of its week, its last day (a forecast hub's Saturday) or
#' any day of it.
#'
#' The conventions tried, by their `system` name: `"isoweek"` (ISO 8601,
#' Monday to Sunday), `"epiweek"` (MMWR, Sunday to Saturday),
#' `"yearweek_tuesday"` to `"yearweek_saturday"` (whole weeks of that start
#' day, numbered as ISO weeks are; year-weeks starting on Monday or Sunday
#' are ISO and epi weeks again), and the numberings whose first and last
#' weeks are short: `"weeknum_sunday"` and `"weeknum_monday"` (Excel's
#' `WEEKNUM()` with return type 1 and 2) and `"%U"` and `"%W"`
#' (`strftime()`), whose days [week_number_days()] gives.
#'
#' A convention agrees with a row when the row's date lies in the week its
#' year and week number name in that convention. Its date is "first day"
#' when every row it agrees with falls on the first day of its week (for
#' the short weeks, the first day the week has), "last day" when every one
#' falls on the last, and "any day" otherwise.
#'
#' Best first means: the conventions that agree with more rows first; of
#' those that agree with as many, the ones whose date is a week's first or
#' last day before those whose date is any day (the more specific claim,
#' which the data bear out); and then ISO weeks, epi weeks, `WEEKNUM()`
#' (Sunday, Monday), `%U`, `%W` and the year-weeks from Tuesday to Saturday,
#' the conventions in their order of use. When the first ones tie, the data
#' do not tell them apart (dates far from the turn of the year often
#' don't): the print-out says so.
#'
#' Rows with a missing date, year or week are left out. Rows that no
#' convention agrees with are listed by position in the attribute
#' `"unmatched"`; the print-out (and the error) names the first few and why,
#' and a year and week that no convention has at all (week 54 of most
#' years, week 53 of a year that has it in no convention, week 60) is named
#' as such.
#'
#' @param date The dates: a `Date`, a date-time (its calendar date in its
#'   own time zone) or `"YYYY-MM-DD"` text.
#' @param year,week The year and week number of each row: whole numbers.
#' @param label In place of `year` and `week`: labels such as `"2024-W03"`,
#'   `"2024W03"`, `"2024-03"`, `"2024-W3"` or `"202403"`, or numbers such as
#'   `202403`. Each has length 1 or the length of `date`.
#' @param min_share The share of the rows a convention must agree with to be
#'   listed: 1, the default, for every row; lower it (`0.99`, say) to find
#'   the convention of data with a few wrong rows.
#' @return A data frame of class `kivund_week_conventions`, one row per
#'   convention that agrees with at least `min_share` of the rows, best
#'   first, with columns `convention` (its name), `system` (the name
#'   [week_number_days()] takes), `date_is` (`"first day"`, `"last day"` or
#'   `"any day"`), `rows` (how many rows it agrees with) and `read_with` (the
#'   call that turns `year` and `week` into weeks or days in it); with
#'   attributes `"unmatched"` (the rows that no convention agrees with),
#'   `"known"` (the rows tried) and `"missing"` (the rows left out). When no
#'   convention agrees with enough rows, an error of class
#'   `kivund_error_no_convention` whose fields `unmatched` and `nearest`
#'   (the same data frame for every convention that agrees with a row) say
#'   what does fit.
#' @seealso [week_number_days()] for the days of `WEEKNUM()` and `%U`/`%W`
#'   weeks, [rebin_weeks()] to move counts between kinds of week.
#' @examples
#' # A forecast hub's target dates: the Saturday that ends each MMWR week
#' date <- as.Date(c("2021-12-25", "2022-01-01", "2022-01-08", "2022-06-04"))
#' week_convention(date, year = c(2021, 2021, 2022, 2022), week = c(51, 52, 1, 22))
#'
#' # A spreadsheet's WEEKNUM() column: 2022 starts on a Saturday
#' day <- as.Date(c("2021-12-31", "2022-01-01", "2022-01-02", "2022-03-15"))
#' week_convention(day, label = c("2021-53", "2022-01", "2022-02", "2022-12"))
#'
#' # Week 54 of 2021 is no week at all
#' try(week_convention(as.Date("2021-12-31"), 2021, 54))
#' @export
week_convention <- function(date, year = NULL, week = NULL, label = NULL, min_share = 1) {
  days <- calendar_days(date, "date")
  numbers <- convention_numbers(year, week, label)
  if (!is.numeric(min_share) || length(min_share) != 1L || is.na(min_share) || min_share <= 0 ||
      min_share > 1) {
    abort_argument(sprintf("`min_share` must be a number above 0 and at most 1, not %s.",
                           describe_value(min_share)), "min_share")
  }
  n <- do.call(check_recycle, stats::setNames(c(list(days), numbers[c("year", "week")][seq_along(numbers$args)]),
                                              c("date", numbers$args)))
  days <- rep_len(days, n)
  year <- rep_len(numbers$year, n)
  week <- rep_len(numbers$week, n)
  counted <- native_count_conventions(days, year, week, convention_systems$numbering,
                                      convention_systems$firstday)
  if (counted$position > 0) abort_not_whole_numbers(year, week, counted$position, numbers$args)
  known <- counted$value$known
  if (known == 0) {
    abort_argument(sprintf("`date` and `%s` must have a row where neither is missing.",
                           paste(numbers$args, collapse = "` and `")), "date")
  }
  table <- convention_table(counted$value$counts)
  unmatched <- counted$value$unmatched
  fit <- table[table$rows >= min_share * known, , drop = FALSE]
  rownames(fit) <- NULL
  rows <- list(days = days, year = year, week = week)
  if (!nrow(fit)) abort_no_convention(table[table$rows > 0, , drop = FALSE], unmatched, known, rows, min_share)
  structure(fit, class = c("kivund_week_conventions", "data.frame"),
            unmatched = unmatched, known = known, missing = n - known, min_share = min_share,
            unmatched_text = explain_unmatched(unmatched, rows))
}

# list(year, week, args): the week numbers of the rows, from `year` and
# `week` or from `label`, and the names of the arguments they came from.
convention_numbers <- function(year, week, label) {
  if (!is.null(label)) {
    if (!is.null(year) || !is.null(week)) {
      abort_argument("Give either `year` and `week`, or `label`, not both.", "label")
    }
    return(c(label_numbers(label), list(args = "label")))
  }
  if (is.null(year) || is.null(week)) {
    abort_argument("Give `year` and `week`, or `label`: the week numbers of the rows.",
                   if (is.null(year)) "year" else "week")
  }
  list(year = check_whole_numbers(year, "year"), week = check_whole_numbers(week, "week"),
       args = c("year", "week"))
}

# The year and week number written in labels: week text, YYYYWW numbers,
# or weeks themselves.
label_numbers <- function(label) {
  if (is_week(label)) return(list(year = week_year(label), week = week_number(label)))
  if (is.factor(label)) label <- as.character(label)
  if (is.character(label) && !is.object(label)) {
    read <- native_read_week_numbers(unclass_names(label))
    if (read$position > 0) {
      value <- label[[read$position]]
      abort_kivund(
        bullets("`label` must hold a year and a week number, such as \"2024-W03\" or \"202403\".",
                x = sprintf("Element %.0f, %s, is not.", read$position, quote_value(value))),
        c("kivund_error_unreadable", "kivund_error_argument"),
        arg = "label", position = read$position, value = value
      )
    }
    return(read$value)
  }
  # 202403: year 2024, week 3; the native count refuses fractions.
  numbers <- check_whole_numbers(label, "label")
  list(year = numbers %/% 100, week = numbers %% 100)
}

abort_not_whole_numbers <- function(year, week, position, args) {
  abort_argument(
    bullets(sprintf("`%s` must be whole numbers.", paste(args, collapse = "` and `")),
            x = sprintf("Row %.0f (year %s, week %s) is not.", position,
                        format(year[[position]], digits = 15), format(week[[position]], digits = 15))),
    args[[1L]], position = position
  )
}

# Every convention with the rows it agrees with and its claim on the date,
# best first.
convention_table <- function(counts) {
  rows <- counts[, 1L]
  date_is <- ifelse(rows > 0 & counts[, 2L] == rows, "first day",
                    ifelse(rows > 0 & counts[, 3L] == rows, "last day", "any day"))
  table <- data.frame(convention = convention_systems$name, system = convention_systems$system,
                      date_is = date_is, rows = rows, read_with = convention_systems$read_with,
                      stringsAsFactors = FALSE)
  table[order(-rows, date_is == "any day", seq_along(rows)), , drop = FALSE]
}

# "row 17: 2021-01-04 in week 54 of 2021, a week no convention has" for
# the first few rows no convention agrees with.
explain_unmatched <- function(unmatched, rows, limit = 5L) {
  shown <- unmatched[seq_len(min(limit, length(unmatched)))]
  vapply(shown, function(position) {
    year <- rows$year[[position]]
    week <- rows$week[[position]]
    date <- format(structure(floor(as.double(rows$days[[position]])), class = "Date"))
    having <- conventions_having(year, week)
    what <- sprintf("week %s of %s", format(week, digits = 15), format(year, digits = 15))
    why <- if (!length(having)) {
      sprintf("%s, a week no convention has", what)
    } else if (length(having) < nrow(convention_systems)) {
      sprintf("%s, a week of %s only, none of which puts the date in it", what,
              paste(having, collapse = ", "))
    } else {
      sprintf("no convention puts the date in %s", what)
    }
    sprintf("row %.0f (%s): %s", position, date, why)
  }, "")
}

# The names of the conventions that have week `week` of `year`.
conventions_having <- function(year, week) {
  has <- vapply(seq_len(nrow(convention_systems)), function(i) {
    days <- native_days_of_week_numbers(year, week, convention_systems$numbering[[i]],
                                        convention_systems$firstday[[i]])
    days$position == 0 && !is.na(days$value$first)
  }, TRUE)
  convention_systems$name[has]
}

abort_no_convention <- function(nearest, unmatched, known, rows, min_share) {
  rownames(nearest) <- NULL
  every <- if (min_share == 1) "every row" else sprintf("%s of the rows", percent(min_share))
  problems <- character()
  if (length(unmatched)) {
    problems <- c(problems, x = sprintf("%s of %s fit no convention: %s.", count_text(length(unmatched)),
                                        rows_text(known),
                                        paste(explain_unmatched(unmatched, rows, 3L), collapse = "; ")))
  }
  if (nrow(nearest)) {
    top <- nearest[seq_len(min(3L, nrow(nearest))), , drop = FALSE]
    problems <- c(problems, i = sprintf("Nearest: %s.", paste(sprintf("%s agree with %s", top$convention,
                                                                     rows_text(top$rows)), collapse = "; ")))
    if (length(unmatched) < known && nrow(nearest) > 1L && top$rows[[1L]] + length(unmatched) < known) {
      problems <- c(problems, i = "The rows may mix conventions (two sources bound together?).")
    }
    problems <- c(problems, i = sprintf("`min_share = %s` lists the conventions that agree with most rows.",
                                        format(floor(top$rows[[1L]] / known * 100) / 100)))
  }
  abort_kivund(do.call(bullets, c(list(sprintf("No week convention agrees with %s.", every)), as.list(problems))),
               "kivund_error_no_convention", unmatched = unmatched, nearest = nearest)
}

count_text <- function(n) format(n, big.mark = ",", scientific = FALSE, trim = TRUE)

rows_text <- function(n) paste(count_text(n), ifelse(n == 1, "row", "rows"))

percent <- function(share) paste0(format(100 * share, digits = 3), "%")

#' @export
print.kivund_week_conventions <- function(x, ...) {
  known <- attr(x, "known")
  missing <- attr(x, "missing")
  unmatched <- attr(x, "unmatched")
  share <- if (all(x$rows == known)) "all" else sprintf("at least %s of", percent(attr(x, "min_share")))
  cat(sprintf("<week conventions> %d agree with %s %s%s, best first\n", nrow(x),
              share, rows_text(known),
              if (missing > 0) sprintf(" (%s with a missing value left out)", rows_text(missing)) else ""))
  table <- as.data.frame(unclass_conventions(x))[c("convention", "date_is", "rows")]
  table$rows <- count_text(table$rows)
  print(table, right = FALSE, row.names = FALSE)
  cat(sprintf("i Read the weeks with `%s`.\n", x$read_with[[1L]]))
  if (nrow(x) > 1L && x$rows[[1L]] == x$rows[[2L]] && (x$date_is[[1L]] == "any day") == (x$date_is[[2L]] == "any day")) {
    cat("i The first conventions agree with as many rows: the data don't tell them apart",
        "(rows near the turn of a year would).\n")
  }
  if (length(unmatched)) {
    cat(sprintf("x %s fit no convention (attr(, \"unmatched\")): %s%s\n", rows_text(length(unmatched)),
                paste(attr(x, "unmatched_text"), collapse = "; "),
                if (length(unmatched) > length(attr(x, "unmatched_text"))) "; ..." else ""))
  }
  invisible(x)
}

unclass_conventions <- function(x) {
  attributes(x) <- list(names = names(x), row.names = attr(x, "row.names"), class = "data.frame")
  x
}
