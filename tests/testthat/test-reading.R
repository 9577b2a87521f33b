# The one reader of week text held against the rules read slowly (the
# reference in helper-native.R), on text at the edges of each rule. The
# reliability suite's fuzz throws random text at both; this file stays out of
# its memcheck run, where the slow reference would take minutes.

test_that("the reader agrees with the rules read slowly, through the defaults and in layouts", {
  texts <- c("2021-W05", "2021W05", "2021-W05-7", "2021W057", "2021-02-29", "2020-02-29",
             "0000-01-01", "9999-12-31", "+10000-W01", "-0001-W52", "+2021-W05", "2021-W53",
             "2020-W53", "2021-W00", "+100000000-W54", "+99999999-W01", "-5881580-W01",
             "+5881580-W01", "202105", "+20210005", "-0001520", "+1000001", "2021005",
             "W05 2021", "W53 -2015", "2021-W05-0", "2021W05-1", "2021-W051", "", "x",
             "2021-W5", "W5 2021", "W123 2021", "5/2021", "05/-0001", "2021-W", "W 2021")
  layouts <- list(NULL, "%G-W%V", "%G%V", "%G0%V", "W%V %G", "%G-W%-V", "W%-V %G", "%-V/%G")
  for (f in c(1L, 3L, 7L)) {
    for (layout in layouts) {
      for (text in texts) {
        info <- paste(f, deparse(layout), text)
        got <- native_parse_text(text, f, layout)
        want <- ref_read_week_text(text, f, layout)
        expect_identical(got[names(want)], want, info = info)
      }
    }
  }
})

# The call a message suggests, each one, as code.
suggested_calls <- function(expr) {
  message <- tryCatch({
    expr
    NULL
  }, kivund_error = conditionMessage)
  hints <- grep("^i ", strsplit(message, "\n", fixed = TRUE)[[1]], value = TRUE)
  snippets <- gsub("`", "", unlist(regmatches(hints, gregexpr("`[^`]+`", hints))))
  snippets[grepl("^(as|make)_", snippets)]
}

test_that("text that is no week is told the call that makes its weeks, and the call works", {
  days <- function(...) as.Date(c(...))
  wed <- function(x) as_yearweek(x, "wed")
  cases <- list(
    # Dates written day or month first: the other dates say which, or both
    # calls are offered.
    list(c("13/08/2014", "06/08/2014"), as_epiweek,
         list(as_epiweek(days("2014-08-13", "2014-08-06")))),
    list(c("08-13-2014", NA, "08-06-2014"), as_isoweek,
         list(as_isoweek(days("2014-08-13", NA, "2014-08-06")))),
    list(c("06/08/2014", "07/08/2014"), as_epiweek,
         list(as_epiweek(days("2014-08-06", "2014-08-07")),
              as_epiweek(days("2014-06-08", "2014-07-08")))),
    list("06.08.14", wed, list(wed(days("2014-08-06")), wed(days("2014-06-08")))),
    # Year first, with other separators or a time of day.
    list(c("2014-08-06 13:45:00", "2014-08-10 00:15:00"), as_epiweek,
         list(as_epiweek(days("2014-08-06", "2014-08-10")))),
    list("2014-08-06T23:45:00Z", as_isoweek, list(as_isoweek(days("2014-08-06")))),
    list("2014/8/6", as_epiweek, list(as_epiweek(days("2014-08-06")))),
    # Blank cells become NA.
    list(c("2021-W01", "", "  ", NA), as_epiweek, list(as_epiweek(c("2021-W01", NA, NA, NA)))),
    # A week number needs its year; numbers too, as lubridate::epiweek() gives them.
    list(c("5", "53"), as_epiweek, list(make_epiweek(2020, c(5, 53)))),
    list(c(5, NA, 53), as_epiweek, list(make_epiweek(2020, c(5, NA, 53)))),
    list(7L, wed, list(make_yearweek(2020, 7, "wed")))
  )
  for (case in cases) {
    x <- case[[1]]
    year <- 2020
    calls <- suggested_calls(case[[2]](x))
    info <- paste(deparse(x), collapse = "")
    expect_length(calls, length(case[[3]]))
    for (i in seq_along(calls)) {
      expect_identical(eval(str2lang(calls[[i]])), case[[3]][[i]], info = paste(info, calls[[i]]))
    }
  }
  if (!is.na(as.Date("Aug 6 2014", "%b %d %Y", optional = TRUE))) {
    x <- "Aug 6 2014"
    expect_identical(eval(str2lang(suggested_calls(as_epiweek(x)))), as_epiweek(days("2014-08-06")))
  }
  expect_error(as_epiweek(""), class = "kivund_error_unreadable")
  expect_error(as_epiweek(5), class = "kivund_error_argument")
})

test_that("week indices that data.table::fwrite() wrote are told the call that reads them back", {
  skip_if_not_installed("data.table")
  path <- tempfile(fileext = ".csv")
  on.exit(unlink(path))
  days <- as.Date(c("2020-12-31", "2024-07-10"))
  for (make in list(as_isoweek, as_epiweek, function(x) as_yearweek(x, "wed"))) {
    weeks <- make(days)
    data.table::fwrite(data.table::data.table(week = weeks), path)
    # Read back as numbers, and as text.
    for (colClasses in list(NULL, "character")) {
      x <- data.table::fread(path, colClasses = colClasses)$week
      calls <- suggested_calls(make(x))
      expect_length(calls, 1L)
      expect_identical(eval(str2lang(calls)), weeks, info = calls)
    }
  }
})
