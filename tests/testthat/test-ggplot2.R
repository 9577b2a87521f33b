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
  # Bars outside the limits are dropped, and ggplot2 says so (when it builds
  # or when it draws the plot, depending on its version).
  limited <- suppressWarnings(
    x_scale(epi_curve() + scale_x_week(limits = c("2020-W50", "2020-W53"), every = 1)))
  expect_identical(limited$get_labels()[!is.na(limited$get_labels())],
                   c("2020-W50", "2020-W51", "2020-W52", "2020-W53"))
  chosen <- x_scale(epi_curve() + scale_x_week(breaks = c("2020-W50", "2021-W01")))
  expect_identical(chosen$get_labels(), c("2020-W50", "2021-W01"))
  expect_error(scale_x_week(every = 1.5), class = "kivund_error_argument")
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
  # 2022-W01 would sit ten weeks from the end of the axis: too close for its label.
  expect_identical(labels[!is.na(labels)], c("2016-W01", "2018-W01", "2020-W01"))
  yearly <- x_scale(plot + scale_x_week(every = 52))$get_labels()
  expect_identical(yearly[!is.na(yearly)], c("2015-W01", "2016-W01", "2017-W01", "2018-W01",
                                             "2019-W01", "2020-W01", "2021-W01", "2022-W01"))
})

test_that("limits given as weeks keep the whole bars of both limit weeks", {
  kept_bars <- function(plot) {
    # Bars cut by the limits come back with a missing edge; ggplot2 drops
    # them (and says so) when it draws the plot.
    built <- suppressWarnings(ggplot2::ggplot_build(plot))$data[[1]]
    format(new_weeks(as.integer(built$x[is.finite(built$xmin) & is.finite(built$xmax)]),
                     as_epiweek(character())))
  }
  cases <- list(
    labels = scale_x_week(limits = c("2020-W50", "2020-W53")),
    weeks = scale_x_week(limits = as_epiweek(c("2020-W50", "2020-W53"))),
    no_expansion = scale_x_week(limits = c("2020-W50", "2020-W53"), expand = c(0, 0))
  )
  for (case in names(cases)) {
    expect_identical(kept_bars(epi_curve() + cases[[case]]),
                     c("2020-W50", "2020-W52", "2020-W53"), label = case)
  }
  expect_identical(kept_bars(epi_curve() + scale_x_week(limits = c(NA, "2020-W52"))),
                   c("2020-W49", "2020-W50", "2020-W52"))
})

test_that("automatic axis labels stay inside the panel, facets included", {
  weekly <- function(first, n) data.frame(week = seq(as_epiweek(first), by = 1, length.out = n),
                                          n = seq_len(n) %% 7 + 1)
  plots <- list(
    short = epi_curve(),
    long = ggplot2::ggplot(weekly("2014-W40", 400), ggplot2::aes(week, n)) + ggplot2::geom_col(),
    facets = ggplot2::ggplot(rbind(cbind(weekly("2020-W40", 30), region = "A"),
                                   cbind(weekly("2020-W40", 30), region = "B")),
                             ggplot2::aes(week, n)) +
      ggplot2::geom_col() + ggplot2::facet_wrap(~region)
  )
  for (case in names(plots)) {
    for (panel in ggplot2::ggplot_build(plots[[case]])$layout$panel_params) {
      edges <- panel$x$continuous_range
      breaks <- panel$x$breaks[!is.na(panel$x$breaks)]
      expect_gte(length(breaks), 2)
      # A label is at most as wide as the gap between breaks, centred on
      # its break: half a gap from the edge keeps it in the panel.
      room <- min(diff(breaks)) / 2
      expect_true(all(breaks - edges[1] >= room & edges[2] - breaks >= room), label = case)
    }
  }
})

test_that("weeks on colour, fill, size and alpha get a week gradient, on shape a week legend", {
  counts <- data.frame(week = as_epiweek(c("2020-W50", "2020-W52", "2021-W01", "2021-W03")),
                       n = 1:4)
  point <- function(mapping) ggplot2::ggplot(counts, mapping) + ggplot2::geom_point()
  legend_labels <- function(plot, aesthetic) {
    scale <- ggplot2::ggplot_build(plot)$plot$scales$get_scales(aesthetic)
    labels <- scale$get_labels()
    labels[!is.na(labels)]
  }
  continuous <- list(colour = ggplot2::aes(n, n, colour = week),
                     fill = ggplot2::aes(n, n, fill = week),
                     size = ggplot2::aes(n, n, size = week),
                     alpha = ggplot2::aes(n, n, alpha = week))
  for (aesthetic in names(continuous)) {
    plot <- point(continuous[[aesthetic]])
    built <- ggplot2::ggplot_build(plot)$data[[1]][[aesthetic]]
    expect_length(unique(built), 4)
    labels <- legend_labels(plot, aesthetic)
    expect_gte(length(labels), 2)
    expect_true(all(grepl("^202[01]-W[0-9]{2}$", labels)), label = aesthetic)
  }
  # The same gradient as for the weeks' indices as plain numbers.
  colours <- function(mapping) ggplot2::ggplot_build(point(mapping))$data[[1]]$colour
  counts$index <- as.numeric(unclass(counts$week))
  expect_identical(colours(continuous$colour),
                   colours(ggplot2::aes(n, n, colour = index)))
  # One shape per week, given to the weeks in week order.
  shapes <- function(mapping) ggplot2::ggplot_build(point(mapping))$data[[1]]$shape
  forward <- shapes(ggplot2::aes(n, n, shape = week))
  expect_length(unique(forward), 4)
  expect_identical(shapes(ggplot2::aes(n, n, shape = rev(week))), rev(forward))
  expect_identical(shapes(ggplot2::aes(n, n, shape = format(week))), forward)
  expect_identical(legend_labels(point(ggplot2::aes(n, n, shape = rev(week))), "shape"),
                   format(counts$week))
  expect_identical(legend_labels(point(ggplot2::aes(n, n, colour = week)) +
                                   scale_colour_week(breaks = c("2020-W52", "2021-W03")),
                                 "colour"),
                   c("2020-W52", "2021-W03"))
})

test_that("plots of weeks draw without a warning", {
  path <- tempfile(fileext = ".png")
  on.exit(unlink(path))
  plots <- list(
    curve = epi_curve(),
    spaced = epi_curve() + scale_x_week(every = 2, limits = c("2020-W49", "2021-W03")),
    fill = epi_curve() + ggplot2::aes(fill = week),
    shape = epi_curve() + ggplot2::geom_point(ggplot2::aes(shape = week))
  )
  for (case in names(plots)) {
    expect_no_warning(ggplot2::ggsave(path, plots[[case]], width = 5, height = 3, dpi = 72))
    expect_gt(file.size(path), 1000)
  }
})
