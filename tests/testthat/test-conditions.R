# Every fault users can reach is a classed condition that inherits from
# kivund_error, carries its fields, names the user's own call, and reads in
# one style. The messages are pinned here as text: a change of wording shows
# up as a diff of this table.

w <- as_isoweek(c("2021-W01", "2021-W03"))
e <- as_epiweek("2021-W01")

# Each case: the call, the class of its error, the call the error names and
# the lines of its message.
expect_conditions <- function(cases, env = parent.frame()) {
  for (case in cases) {
    label <- deparse(case[[1]])
    cnd <- tryCatch(eval(case[[1]], env), error = identity)
    expect_s3_class(cnd, case[[2]])
    expect_s3_class(cnd, "kivund_error")
    expect_identical(conditionCall(cnd), case[[3]], info = label)
    expect_identical(strsplit(conditionMessage(cnd), "\n")[[1]], case[[4]], info = label)
  }
}

test_that("each kind of fault has its class, its fields, the user's call and its message", {
  cases <- list(
    list(quote(as_isoweek(c("2021-W01", "2021-W5x"))), "kivund_error_unreadable",
         quote(as_isoweek(c("2021-W01", "2021-W5x"))),
         c("`x` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".",
           "x Element 2, \"2021-W5x\", is neither.",
           "i Weeks may also be written \"YYYYWww\", \"YYYY-Www-D\" or \"YYYYWwwD\".")),
    list(quote(as_epiweek("2020-W54")), "kivund_error_no_such_week", quote(as_epiweek("2020-W54")),
         c("`x` must hold weeks that exist.",
           "x Element 1, \"2020-W54\", is not a week of epi weeks: 2020 has 53 weeks.")),
    list(quote(as_isoweek("+99999999-W01")), "kivund_error_out_of_range",
         quote(as_isoweek("+99999999-W01")),
         c("`x` must hold weeks kivund can represent.",
           "x Element 1, \"+99999999-W01\", is too far from 1970.")),
    list(quote(w == e), "kivund_error_mixed_kinds", quote(w == e),
         c("Can't compare ISO weeks with epi weeks.",
           "i Convert one kind to the other first, with as_isoweek() or as_epiweek().")),
    list(quote(seq(w[1], e)), "kivund_error_mixed_kinds", quote(seq(w[1], e)),
         c("Can't make a sequence of ISO weeks with epi weeks.",
           "i Convert one kind to the other first, with as_isoweek() or as_epiweek().")),
    list(quote(c(w, e)), "kivund_error_mixed_kinds", quote(c(w, e)),
         c("Can't combine ISO weeks with epi weeks.",
           "i Convert one kind to the other first, with as_isoweek() or as_epiweek().")),
    list(quote(range(w, finite = NA)), "kivund_error_argument", quote(range()),
         "`finite` must be TRUE or FALSE, not `NA`."),
    list(quote(c(w, as.Date("2021-01-04"))), "kivund_error_mixed_kinds",
         quote(c(w, as.Date("2021-01-04"))),
         c("Can't combine ISO weeks with a Date.",
           "i Make weeks of the dates first, with as_isoweek().")),
    list(quote(w * 2), "kivund_error_operation", quote(w * 2),
         c("Can't use `*` on ISO weeks.",
           paste("i Weeks can be shifted (+, -) by whole numbers of weeks, subtracted from",
                 "each other and compared."))),
    list(quote(3 - w), "kivund_error_operation", quote(3 - w),
         c("Can't subtract ISO weeks from a number.",
           paste("i Weeks can be shifted (+, -) by whole numbers of weeks, subtracted from",
                 "each other and compared."))),
    list(quote(as_yearweek(Sys.Date(), "Wensday")), "kivund_error_argument",
         quote(as_yearweek(Sys.Date(), "Wensday")),
         c(paste("`firstday` must be a weekday: a whole number from 1 (Monday) to 7 (Sunday)",
                 "or a weekday name, not `\"Wensday\"`."),
           "i Write 3, \"Wednesday\" or \"wed\", say.")),
    list(quote(as_isoweek(202053)), "kivund_error_argument", quote(as_isoweek(202053)),
         c("`x` must be dates, date-times, weeks or text, not a number.",
           "i For weeks written as numbers such as 202053, write make_isoweek(x %/% 100, x %% 100).",
           "i For text in another layout, give the layout: as_isoweek(x, format = \"%G%V\").",
           paste("i For day counts, make dates first: as.Date(x, origin = \"1970-01-01\"),",
                 "or origin = \"1899-12-30\" for spreadsheet date serials."))),
    list(quote(as_epiweek(202053, format = "%G%V")), "kivund_error_argument",
         quote(as_epiweek(202053, format = "%G%V")),
         c("`x` must be text when `format` is given, not a number.",
           "i For weeks written as numbers such as 202053, write make_epiweek(x %/% 100, x %% 100).",
           paste("i Or read their digits as text in that layout:",
                 "as_epiweek(as.character(x), format = \"%G%V\")."))),
    list(quote(as_yearweek(c(202053, 202101), "Sat", format = "%G-%V")), "kivund_error_argument",
         quote(as_yearweek(c(202053, 202101), "Sat", format = "%G-%V")),
         c("`x` must be text when `format` is given, not numbers.",
           paste("i For weeks written as numbers such as 202053, write",
                 "make_yearweek(x %/% 100, x %% 100, firstday = 6)."))),
    list(quote(as_epiweek(list(1))), "kivund_error_argument", quote(as_epiweek(list(1))),
         c("Can't make epi weeks from a list.",
           paste("i Give dates (Date, POSIXct, POSIXlt), weeks, or text of \"YYYY-MM-DD\"",
                 "dates or \"YYYY-Www\" weeks."))),
    list(quote(format(w, format = "%Y-W%V")), "kivund_error_argument",
         quote(format(w, format = "%Y-W%V")),
         c("`format` must be a week layout of %G, %V and text, not \"%Y-W%V\".",
           "x `%Y` is not a directive of week layouts.",
           paste("i Write %G for the week-year, %V for the two-digit week number (%-V without",
                 "its leading zero) and %% for a percent sign: %Y, %U and %W count years and",
                 "weeks otherwise."))),
    list(quote(as_epiweek(c("202101", "2021-02"), format = "%G%V")), "kivund_error_unreadable",
         quote(as_epiweek(c("202101", "2021-02"), format = "%G%V")),
         c("`x` must hold weeks in the layout \"%G%V\".",
           "x Element 2, \"2021-02\", is not written that way.",
           "i Week 2021-W05 is written \"202105\".",
           "i With `format = \"%G-%V\"`, it reads as week 2021-W02.")),
    list(quote(as_isoweek("202153", format = "%G%V")), "kivund_error_no_such_week",
         quote(as_isoweek("202153", format = "%G%V")),
         c("`x` must hold weeks that exist.",
           "x Element 1, \"202153\", is not a week of ISO weeks: 2021 has 52 weeks.")),
    list(quote(as_isoweek("+50000000-W54")), "kivund_error_no_such_week",
         quote(as_isoweek("+50000000-W54")),
         c("`x` must hold weeks that exist.",
           "x Element 1, \"+50000000-W54\", is not a week of ISO weeks: 50000000 has 52 weeks.")),
    list(quote(as_isoweek("+50000000-W54", format = "%G-W%V")), "kivund_error_no_such_week",
         quote(as_isoweek("+50000000-W54", format = "%G-W%V")),
         c("`x` must hold weeks that exist.",
           "x Element 1, \"+50000000-W54\", is not a week of ISO weeks: 50000000 has 52 weeks.")),
    list(quote(as_epiweek("+999999999-W54", format = "%G-W%V")), "kivund_error_no_such_week",
         quote(as_epiweek("+999999999-W54", format = "%G-W%V")),
         c("`x` must hold weeks that exist.",
           "x Element 1, \"+999999999-W54\", names a week no year has.")),
    list(quote(as_isoweek(c("2021-W05", "2021W5"))), "kivund_error_unreadable",
         quote(as_isoweek(c("2021-W05", "2021W5"))),
         c("`x` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".",
           "x Element 2, \"2021W5\", is neither.",
           "i Week numbers take two digits, as in \"2021-W05\".",
           paste("i To keep one digit, `format = \"%GW%-V\"` reads week numbers of one digit",
                 "or two."))),
    list(quote(as_isoweek(c("2024-03", "2024-04"))), "kivund_error_unreadable",
         quote(as_isoweek(c("2024-03", "2024-04"))),
         c("`x` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".",
           "x Element 1, \"2024-03\", is neither.",
           paste("i It looks like a month, March 2024. Months are not weeks;",
                 "`as.Date(paste0(x, \"-01\"))` reads them as their first days."),
           "i If it is a week, `format = \"%G-%V\"` reads it as week 2024-W03.")),
    list(quote(as_epiweek("3/2024")), "kivund_error_unreadable", quote(as_epiweek("3/2024")),
         c("`x` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".",
           "x Element 1, \"3/2024\", is neither.",
           "i With `format = \"%-V/%G\"`, it reads as week 2024-W03.")),
    list(quote(as_epiweek("2020-w53")), "kivund_error_unreadable", quote(as_epiweek("2020-w53")),
         c("`x` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".",
           "x Element 1, \"2020-w53\", is neither.",
           "i With `format = \"%G-w%V\"`, it reads as week 2020-W53.")),
    list(quote(as_isoweek("2020 W53")), "kivund_error_unreadable", quote(as_isoweek("2020 W53")),
         c("`x` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".",
           "x Element 1, \"2020 W53\", is neither.",
           "i With `format = \"%G W%V\"`, it reads as week 2020-W53.")),
    list(quote(as_isoweek("2021-W05", format = "%G%V")), "kivund_error_unreadable",
         quote(as_isoweek("2021-W05", format = "%G%V")),
         c("`x` must hold weeks in the layout \"%G%V\".",
           "x Element 1, \"2021-W05\", is not written that way.",
           "i Week 2021-W05 is written \"202105\".",
           "i Without `format`, it reads as week 2021-W05.")),
    list(quote(as_yearweek("2021 W5", "Sat", format = "%G W%V")), "kivund_error_unreadable",
         quote(as_yearweek("2021 W5", "Sat", format = "%G W%V")),
         c("`x` must hold weeks in the layout \"%G W%V\".",
           "x Element 1, \"2021 W5\", is not written that way.",
           "i Week 2021-W05 is written \"2021 W05\".",
           "i Week numbers take two digits, as in \"2021 W05\".",
           paste("i To keep one digit, `format = \"%G W%-V\"` reads week numbers of one digit",
                 "or two."))),
    list(quote(as_isoweek(Sys.Date(), format = "%G%V")), "kivund_error_argument",
         quote(as_isoweek(Sys.Date(), format = "%G%V")),
         c("Can't use `format` with a Date.",
           "i `format` is the layout of week text; other input needs none.")),
    list(quote(as_isoweek(Sys.Date(), firstday = 3)), "kivund_error_argument",
         quote(as_isoweek(Sys.Date(), firstday = 3)),
         "Can't use `firstday` here: it is not an argument of this function."),
    list(quote(make_isoweek(2020:2021, 1:3)), "kivund_error_recycle",
         quote(make_isoweek(2020:2021, 1:3)),
         c("Can't recycle `year` and `week` to a common length.",
           "x `year` has length 2.", "x `week` has length 3.",
           "i Give each length 1 or the same length.")),
    list(quote(seq(min(c(w, NA)), max(w))), "kivund_error_argument",
         quote(seq(min(c(w, NA)), max(w))),
         c("`from` must be a week, not NA.",
           "i If it comes from min() or max() of weeks with NA, use `na.rm = TRUE`.")),
    list(quote(cut(w, "month")), "kivund_error_unreadable", quote(cut(w, "month")),
         c("`breaks` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".",
           "x Element 1, \"month\", is neither.",
           "i Weeks may also be written \"YYYYWww\", \"YYYY-Www-D\" or \"YYYYWwwD\".")),
    list(quote(week_year(Sys.Date())), "kivund_error_argument", quote(week_year(Sys.Date())),
         "`x` must be a week vector, not a Date."),
    list(quote(as.POSIXct(e, tz = NA)), "kivund_error_argument", quote(as.POSIXct(e, tz = NA)),
         c("`tz` must be a time-zone name, not `NA`.",
           "i Write \"Europe/London\", say, or \"\" for the session's zone.")),
    list(quote(as.POSIXct(as_yearweek("2011-12-30", "Fri"), tz = "Pacific/Apia")),
         "kivund_error_no_midnight",
         quote(as.POSIXct(as_yearweek("2011-12-30", "Fri"), tz = "Pacific/Apia")),
         c("Can't give the first instant of every week in Pacific/Apia.",
           "x Element 1, 2012-W01, starts on 2011-12-30, a day the clocks there skipped.",
           "i Take `week_start()` as dates instead."))
  )
  expect_conditions(cases)
})

test_that("positions a week axis can't place are errors that say what to give", {
  skip_if_not_installed("ggplot2")
  curve <- ggplot2::ggplot(data.frame(week = e, n = 1), ggplot2::aes(week, n)) +
    ggplot2::geom_col()
  days <- ggplot2::ggplot(data.frame(day = Sys.Date(), n = 1), ggplot2::aes(day, n)) +
    ggplot2::geom_point()
  expect_conditions(list(
    list(quote(ggplot2::ggplot_build(curve + ggplot2::geom_vline(xintercept = 3))),
         "kivund_error_mixed_kinds", quote(scale_x_week()),
         c("Can't place a number on an axis of epi weeks.",
           "i Give weeks of that kind, week labels such as \"2021-W02\", dates or date-times.")),
    list(quote(ggplot2::ggplot_build(curve + ggplot2::geom_vline(xintercept = w))),
         "kivund_error_mixed_kinds", quote(scale_x_week()),
         c("Can't place ISO weeks on an axis of epi weeks.",
           "i Convert them first, with as_epiweek().")),
    list(quote(ggplot2::ggplot_build(days + scale_x_week())), "kivund_error_argument",
         quote(scale_x_week()),
         c("Can't place a Date on a week axis that has met no weeks.",
           "x Dates and week labels fall in different weeks for each kind of week.",
           "i Map weeks instead, such as `as_epiweek(date)`, in a layer before this one,",
           "i or name the kind: `scale_x_week(kind = as_epiweek(NA))`."))
  ))
})

test_that("the routines' own faults, reached only past the R layer's checks, say what went wrong", {
  ns <- asNamespace("kivund")
  cases <- list(
    list(quote(native_parse_text("2021-W05", 1L, "%G%V%Y")),
         "INTERNAL ERROR: a week layout holds a directive other than %G, %V, %-V and %%."),
    list(quote(native_format_week_layout(1L, 1L, "%G-%u")),
         "INTERNAL ERROR: a week layout holds a directive other than %G, %V, %-V and %%."),
    list(quote(native_parse_text("2021-W05", 1L, "%G%V%G")),
         "INTERNAL ERROR: a week layout must hold %G and %V (or %-V) once each."),
    list(quote(native_format_week_layout(1L, 1L, "%G%-V")),
         "INTERNAL ERROR: %-V in a week layout touches %G or a digit."),
    list(quote(native_parse_text("2021-W05", 1L, c("%G%V", "%G"))),
         "INTERNAL ERROR: a week layout must be one string."),
    list(quote(native_parse_text("2021-W05", 0L)),
         "INTERNAL ERROR: Invalid firstday for kivund_yearweek object."),
    list(quote(native_parse_text(202105, 1L)),
         "INTERNAL ERROR: week text asked of a non-character vector."),
    # Lengths no vector has, which a double beyond every R_xlen_t is.
    list(quote(native_make_weeks(2020, 1, 1L, Inf)),
         "INTERNAL ERROR: make_weeks called without a length."),
    list(quote(native_make_season_weeks(2020, 1, 1L, 40L, 0L, 1e300)),
         "INTERNAL ERROR: make_season_weeks called without a length."),
    list(quote(.Call(C_row_summaries, numeric(), NaN, 0.5)),
         "INTERNAL ERROR: row_summaries given a matrix of the wrong size."),
    list(quote(.Call(C_row_summaries, numeric(), -Inf, 0.5)),
         "INTERNAL ERROR: row_summaries given a matrix of the wrong size.")
  )
  for (case in cases) {
    cnd <- tryCatch(eval(case[[1]], ns), error = identity)
    expect_identical(conditionMessage(cnd), case[[2]], info = deparse(case[[1]]))
  }
})

test_that("unreadable text carries the position and value of the first bad element", {
  cnd <- tryCatch(as_epiweek(c("2021-W01", NA, "2021-W54", "nonsense")), error = identity)
  expect_identical(cnd[c("position", "value", "arg")],
                   list(position = 3, value = "2021-W54", arg = "x"))
  expect_s3_class(cnd, "kivund_error_unreadable")
})

test_that("weeks of another kind meeting vctrs are vctrs' condition and kivund's, with the user's call", {
  skip_if_not_installed("vctrs")
  cnd <- tryCatch(vctrs::vec_c(w, e), error = identity)
  expect_s3_class(cnd, "vctrs_error_incompatible_type")
  expect_s3_class(cnd, "kivund_error_mixed_kinds")
  expect_false(grepl("stop_incompatible", paste(deparse(conditionCall(cnd)), collapse = "")))
})

test_that("messages quote a user's text by its start, however long the text", {
  long <- strrep("9", 1e6)
  tz <- paste0("Europe/", strrep("x", 500))
  calls <- list(
    quote(as_isoweek(long)),
    quote(as_isoweek(c("2021-W01", paste0(long, "\xff")))),
    quote(as_epiweek("2021W05", format = paste0("%G%V", strrep("x", 1e5)))),
    quote(as_yearweek("2021-01-01", firstday = long)),
    quote(as.POSIXct(w, tz = long)),
    quote(as.POSIXct(w, tz = tz)),
    quote(do.call(as_isoweek, stats::setNames(list(w, 2), c("x", strrep("y", 1e4))))),
    quote(do.call(as_isoweek, c(list(w), stats::setNames(as.list(1:50), strrep(rep(letters, 2)[1:50], 1e4))))),
    quote(week_days_covered(w, strrep("2", 1e6))),
    quote(week_days_covered(w, c("2026-12-01", "2026-12-0\xff"))),
    # Text shaped like a week or a month another way, its year or its
    # neighbours long.
    quote(as_isoweek(paste0("+", long, "-3"))),
    quote(as_isoweek(paste0("3/+", long))),
    quote(as_isoweek(c("2024-03", rep(paste0(long, "-13"), 3)))),
    quote(make_season_isoweek(paste0("2026/", long), 1)),
    # A layout of 300 directives that are none of a week layout's.
    quote(format(w, format = paste0("%G%V", paste0("%", intToUtf8(0x100 + 1:300, multiple = TRUE),
                                                   collapse = "")))),
    quote(complete_season_weeks(data.frame(week = w, n = 1L), week, fill = stats::setNames(list(0), long)))
  )
  for (call in calls) {
    message <- tryCatch(eval(call), kivund_error = conditionMessage)
    expect_type(message, "character")
    expect_lt(nchar(message, type = "bytes"), 600)
  }
  message <- tryCatch(as_isoweek(long), kivund_error = conditionMessage)
  expect_match(message, paste0("\"", strrep("9", 40), "\"... (1000000 characters)"), fixed = TRUE)
  # Short text is quoted whole, escaped where it needs to be.
  message <- tryCatch(as_isoweek("a\"b"), kivund_error = conditionMessage)
  expect_match(message, "Element 1, \"a\\\"b\", is neither.", fixed = TRUE)
})
