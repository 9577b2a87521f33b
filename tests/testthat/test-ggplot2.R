skip_if_not_installed("ggplot2")

epi_curve <- function() {
  counts <- data.frame(week = as_epiweek(c("2020-W49", "2020-W50", "2020-W52", "2020-W53",
                                           "2021-W01", "2021-W03")),
                       n = c(3, 5, 2, 8, 6, 1))
  ggplot2::ggplot(counts, ggplot2::aes(week, n)) + ggplot2::geom_col()
}

x_scale <- function(plot) ggplot2::ggplot_build(plot)$layout$panel_params[[1]]$x

test_that("an epi curve gets week labels at whole-week breaks with no extra call", {
  library(kivund)  # the automatic scale is found on the search path
  scale <- x_scale(epi_curve())
  breaks <- scale$breaks[!is.na(scale$breaks)]
  expect_true(all(breaks == round(breaks)))
  labels <- scale$get_labels()
  labels <- labels[!is.na(labels)]
  expect_true(all(grepl("^20(20|21)-W[0-9]{2}$", labels)))
  expect_identical(labels, format(structure(as.integer(breaks), class = "kivund_epiweek")))
  built <- ggplot2::ggplot_build(epi_curve())$data[[1]]
  expect_identical(built$x, as.numeric(unclass(as_epiweek(c("2020-W49", "2020-W50", "2020-W52",
                                                            "2020-W53", "2021-W01",
                                                            "2021-W03")))))
})

test_that("scale_x_week() takes the spacing, labels, limits and breaks of weeks", {
  every_week <- x_scale(epi_curve() + scale_x_week(every = 1))
  expect_identical(every_week$get_labels()[!is.na(every_week$get_labels())],
                   format(seq(as_epiweek("2020-W49"), "2021-W03")))
  numbered <- x_scale(epi_curve() + scale_x_week(every = 2, labels = week_number))
  expect_true(all(numbered$get_labels() %in% c(1:53, NA)))
  # Bars outside the limits are dropped, as ggplot2 says.
  expect_warning(
    limited <- x_scale(epi_curve() + scale_x_week(limits = c("2020-W50", "2020-W53"), every = 1)),
    "Removed")
  expect_identical(limited$get_labels()[!is.na(limited$get_labels())],
                   c("2020-W50", "2020-W51", "2020-W52", "2020-W53"))
  chosen <- x_scale(epi_curve() + scale_x_week(breaks = c("2020-W50", "2021-W01")))
  expect_identical(chosen$get_labels(), c("2020-W50", "2021-W01"))
  expect_error(scale_x_week(every = 1.5), "`every` must be a whole number of weeks")
  flipped <- ggplot2::ggplot(data.frame(week = as_isoweek(c("2021-W01", "2021-W09")), n = 1:2),
                             ggplot2::aes(n, week)) + ggplot2::geom_point() + scale_y_week()
  labels <- ggplot2::ggplot_build(flipped)$layout$panel_params[[1]]$y$get_labels()
  expect_true(all(grepl("^2021-W", labels[!is.na(labels)])))
})

test_that("breaks a whole number of years apart fall on week 1 of the years", {
  years <- data.frame(week = seq(as_epiweek("2014-W40"), by = 1, length.out = 400), n = 1)
  plot <- ggplot2::ggplot(years, ggplot2::aes(week, n)) + ggplot2::geom_col()
  # About eight years of weeks: the automatic spacing is two years.
  labels <- x_scale(plot)$get_labels()
  expect_identical(labels[!is.na(labels)], c("2016-W01", "2018-W01", "2020-W01", "2022-W01"))
  yearly <- x_scale(plot + scale_x_week(every = 52))$get_labels()
  expect_identical(yearly[!is.na(yearly)], c("2015-W01", "2016-W01", "2017-W01", "2018-W01",
                                             "2019-W01", "2020-W01", "2021-W01", "2022-W01"))
})

test_that("the epi curve renders", {
  path <- tempfile(fileext = ".png")
  on.exit(unlink(path))
  ggplot2::ggsave(path, epi_curve(), width = 5, height = 3, dpi = 72)
  expect_gt(file.size(path), 1000)
})
