# JSON of weeks, as jsonlite, Shiny, plumber and htmlwidgets write it.

json <- function(x, ...) as.character(jsonlite::toJSON(x, ...))

test_that("toJSON() writes week labels for every kind, NA as JSON does for text", {
  skip_if_not_installed("jsonlite")
  days <- as.Date(c("2020-12-31", "2021-01-06", NA))
  expect_identical(json(as_isoweek(days)), '["2020-W53","2021-W01",null]')
  expect_identical(json(as_epiweek(days)), '["2020-W53","2021-W01",null]')
  expect_identical(json(as_yearweek(days, "Sat")), '["2020-W52","2021-W01",null]')
  expect_identical(json(as_yearweek(days, "Wed")), '["2021-W01","2021-W02",null]')
  expect_identical(json(as_epiweek(days), na = "string"), '["2020-W53","2021-W01","NA"]')
  expect_identical(json(list(first = as_epiweek(days)[1]), auto_unbox = TRUE),
                   '{"first":"2020-W53"}')
  # Each kind of year-week gets its own labels: a Wednesday grid is not Monday's.
  for (firstday in 1:7) {
    w <- as_yearweek(as.Date("2021-01-01") + 0:20, firstday)
    expect_identical(json(w), json(format(w)), info = firstday)
  }
})

test_that("data frames and tibbles that hold weeks are written with labels, in every layout", {
  skip_if_not_installed("jsonlite")
  counts <- data.frame(week = as_epiweek(c("2020-W53", "2021-W01", NA)), n = c(4L, 7L, 1L))
  expect_identical(json(counts),
                   '[{"week":"2020-W53","n":4},{"week":"2021-W01","n":7},{"n":1}]')
  expect_identical(json(counts, dataframe = "columns"),
                   '{"week":["2020-W53","2021-W01",null],"n":[4,7,1]}')
  expect_identical(json(counts, dataframe = "values"),
                   '[["2020-W53",4],["2021-W01",7],[null,1]]')
  skip_if_not_installed("tibble")
  expect_identical(json(tibble::as_tibble(counts)), json(counts))
  # And they read back as weeks.
  back <- jsonlite::fromJSON(json(counts))
  expect_identical(as_epiweek(back$week), counts$week)
})

test_that("the methods are set whether jsonlite loads before or after kivund", {
  skip_if_not_installed("jsonlite")
  skip_on_cran()
  script <- function(first, second) {
    sprintf(paste0("invisible(c(loadNamespace('%s'), loadNamespace('%s')));",
                   "cat(jsonlite::toJSON(kivund::as_isoweek('2021-W05')))"), first, second)
  }
  rscript <- file.path(R.home("bin"), "Rscript")
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  for (order in list(c("kivund", "jsonlite"), c("jsonlite", "kivund"))) {
    out <- system2(rscript, c("-e", shQuote(script(order[1], order[2]))), stdout = TRUE,
                   env = paste0("R_LIBS=", shQuote(libs)))
    expect_identical(out, '["2021-W05"]', info = paste(order, collapse = " then "))
  }
})

test_that("a DT table of weekly counts sends the labels to the page", {
  skip_if_not_installed("DT")
  skip_if_not_installed("htmlwidgets")
  counts <- data.frame(week = as_isoweek(c("2020-W53", "2021-W01")), n = c(4L, 7L))
  widget <- DT::datatable(counts, rownames = FALSE)
  # The payload as htmlwidgets writes it into the page.
  payload <- as.character(getFromNamespace("toJSON", "htmlwidgets")(widget$x))
  expect_match(payload, '"data":{"week":["2020-W53","2021-W01"],"n":[4,7]}', fixed = TRUE)
})

test_that("seasons are written as their names, alone and in data frames", {
  skip_if_not_installed("jsonlite")
  seasons <- week_season(as_epiweek(c("2020-W53", "2021-W45", NA)), sep = "-")
  expect_identical(json(seasons), '["2020-21","2021-22",null]')
  expect_identical(json(data.frame(season = seasons, n = 1:3)),
                   '[{"season":"2020-21","n":1},{"season":"2021-22","n":2},{"n":3}]')
})
