# Week labels in other layouts, both ways: "202053", "2020 W53", "W53-2020".
# A layout is text with %G for the week-year and %V for the two-digit week
# number (%-V without its leading zero); the native routines do the
# per-element work, and the constructors and format() call the two
# functions below.

#' @param format `NULL` for `"YYYY-Www"` labels, or the layout to write them
#'   in: a string that holds `%G` (the week-year) and `%V` (the two-digit
#'   week number) or `%-V` (the week number without its leading zero) once
#'   each, `%%` for a percent sign, and any other text, written as it is.
#' @section Other layouts:
#' `format(x, format = "%G%V")` writes weeks as `"202053"`, the layout of
#' many surveillance feeds; `format(x, format = "%G W%V")` as `"2020 W53"`.
#' `%G` is written as in labels: four digits for years 0 to 9999, a sign and
#' at least four digits for the others. The constructors read the same
#' layouts back: `as_epiweek("202053", format = "%G%V")`. `%-V` writes
#' week 5 as `"5"` and reads a week number of one digit or two, so
#' `as_isoweek(c("5/2021", "12/2021"), format = "%-V/%G")` reads weeks as
#' many sources write them; text other than digits must stand on both sides
#' of it, since a digit next to it could belong to the number. Other `%`
#' directives (`%Y`, `%U`, `%W`, `%u`...) are refused rather than taken as
#' text: they count years and weeks in other ways, and a label written with
#' them would not read back as the same week.
#'
#' @seealso [week-files] for weeks in CSV files and JSON.
#' @examples
#' # Other layouts, both ways
#' format(as_epiweek(c("2020-W53", "2021-W01")), format = "%G%V")
#' as_epiweek(c("202053", "202101"), format = "%G%V")
#' as_isoweek("2020 W53", format = "%G W%V")
#' as_isoweek(c("2021-W5", "2021-W12"), format = "%G-W%-V")
#' @name week-labels
NULL

# Labels of the week vector `x` in the layout `format`, with the names of `x`.
format_week_layout <- function(x, format) {
  layout <- check_week_layout(format)
  keep_names(native_format_week_layout(week_indices(x), week_firstday(x), layout), x)
}

# Week indices read from the text (or factor) `x` in the layout `format`, on
# the grid of the zero-length week vector `template`. The first element that
# doesn't follow the layout stops everything with a message that quotes it.
read_week_layout <- function(x, format, template) {
  layout <- check_week_layout(format)
  read <- function(text) read_layout_text(text, layout, template)
  if (is.factor(x)) return(read_week_levels(x, read))
  if (is_missing_values(x)) return(rep(NA_integer_, length(x)))
  if (!is.character(x) || is.object(x)) {
    abort_argument(
      bullets(sprintf("`x` must be text when `format` is given, not %s.", describe_class(x)),
              i = "`format` is the layout of week text; leave it out for other input."),
      "x"
    )
  }
  read(x)
}

# The layout as the native routines take it: one UTF-8 string holding %G
# and one of %V and %-V once each, %-V apart from %G and digits, and no
# other directive but %%.
check_week_layout <- function(format, arg = "format") {
  check_string(format, arg)
  if (!validEnc(format)) {
    abort_argument(sprintf("`%s` must be text in a known encoding, not %s.", arg,
                           describe_value(format)), arg)
  }
  # The layout in pieces: directives, and the characters between them.
  pieces <- regmatches(format, gregexpr("(?s)%(-.|.|$)|.", format, perl = TRUE))[[1]]
  directives <- pieces[startsWith(pieces, "%")]
  unknown <- unique(directives[!directives %in% c("%G", "%V", "%-V", "%%")])
  if (length(unknown)) {
    abort_argument(
      bullets(sprintf("`%s` must be a week layout of %%G, %%V and text, not %s.", arg,
                      quote_value(format)),
              x = sprintf("%s is not a directive of week layouts.",
                          short_text(paste0("`", unknown, "`", collapse = ", "))),
              i = paste("Write %G for the week-year, %V for the two-digit week number (%-V",
                        "without its leading zero) and %% for a percent sign: %Y, %U and %W",
                        "count years and weeks otherwise.")),
      arg
    )
  }
  if (sum(directives == "%G") != 1L || sum(directives %in% c("%V", "%-V")) != 1L) {
    abort_argument(
      bullets(sprintf("`%s` must hold %%G and %%V once each, not %s.", arg, quote_value(format)),
              i = "Write \"%G-W%V\" for \"2020-W53\", or \"%G%V\" for \"202053\", say."),
      arg
    )
  }
  # A week number of one digit or two can't be told apart from digits
  # written next to it.
  short <- match("%-V", pieces)
  beside <- pieces[intersect(short + c(-1L, 1L), seq_along(pieces))]
  if (!is.na(short) && any(beside == "%G" | grepl("^[0-9]$", beside))) {
    abort_argument(
      bullets(sprintf("`%s` must set %%-V apart from %%G and digits, not %s.", arg,
                      quote_value(format)),
              i = paste("A week number of one digit or two needs other text next to it,",
                        "as in \"%G-W%-V\" for \"2021-W5\" or \"%-V/%G\" for \"5/2021\".")),
      arg
    )
  }
  enc2utf8(format)
}

read_layout_text <- function(x, layout, template) {
  # A layout with text beyond ASCII is matched byte for byte in UTF-8.
  if (grepl("[^ -~]", layout)) x <- enc2utf8(x)
  read_weeks(x, template, layout)
}

# A factor read through its levels: each level once. A level that can't be
# read is reported against the first element that holds it, by reading the
# elements themselves; levels that no element uses are not held against it.
read_week_levels <- function(x, read) {
  level_weeks <- tryCatch(read(levels(x)), error = function(e) NULL)
  if (is.null(level_weeks)) return(read(as.character(x)))
  level_weeks[as.integer(x)]
}

# Numbers could be weeks written YYYYWW, day counts, spreadsheet serials:
# no guess is safe, so the message shows each conversion. With a layout
# given, the numbers were meant as week text: the message says how to make
# them text, rather than to give the layout again.
abort_numeric_weeks <- function(x, template, format = NULL) {
  kind <- kind_row(template)
  from_numbers <- sprintf("For weeks written as numbers such as 202053, write %s.",
                          week_kinds$from_numbers[[kind]])
  if (!is.null(format)) {
    # Numbers written as text have digits only: offer that road where the
    # layout holds nothing else.
    as_text <- if (!grepl("[^0-9]", gsub("%[GV]", "", format))) {
      as_text <- sub("(x, ", "(as.character(x), ", week_kinds$from_layout[[kind]], fixed = TRUE)
      sprintf("Or read their digits as text in that layout: %s.",
              sub("\"%G%V\"", quote_value(format), as_text, fixed = TRUE))
    }
    abort_argument(
      do.call(bullets, c(list(sprintf("`x` must be text when `format` is given, not %s.",
                                      describe_class(x)), i = from_numbers),
                         if (!is.null(as_text)) list(i = as_text))),
      "x"
    )
  }
  header <- sprintf("`x` must be dates, date-times, weeks or text, not %s.", describe_class(x))
  # Week numbers alone (as lubridate::epiweek() gives) and week indices (as
  # data.table::fwrite() writes) get the one call that fits them.
  present <- x[!is.na(x)]
  if (is.numeric(present) && all(present == trunc(present))) {
    if (all(present >= 1 & present <= 53)) {
      alone <- sprintf("A week number alone is no week: it needs its year, as in `%s`.",
                       make_call(template, "year", "x"))
      abort_argument(bullets(header, i = alone), "x")
    }
    if (all(present >= 54 & present <= 9999)) {
      abort_argument(bullets(header, i = index_hint(template, "x", format(present[[1]]))), "x")
    }
  }
  abort_argument(
    bullets(header,
            i = from_numbers,
            i = sprintf("For text in another layout, give the layout: %s.",
                        week_kinds$from_layout[[kind]]),
            i = paste("For day counts, make dates first: as.Date(x, origin = \"1970-01-01\"),",
                      "or origin = \"1899-12-30\" for spreadsheet date serials.")),
    "x"
  )
}
