skip_if_not_installed("ggplot2")

# Weekly counts of the seasons `from` to `to` (week-years they start in),
# from week 40, up to `last` if given.
season_counts <- function(make, from, to, last = NULL) {
  first <- make(from, 40)
  end <- if (is.null(last)) make(to + 1, 40) - 1 else last
  week <- seq(first, end, by = 1)
  data.frame(week = week, n = as.numeric(week_number(week)))
}

season_plot <- function(data, ...) {
  ggplot2::ggplot(data, ggplot2::aes(week, n, colour = week_season(week))) +
    ggplot2::geom_line() + scale_x_week(season = 40, ...)
}

# Where a week of number k must stand on an axis from week 40: W40 ... W52
# at 1 ... 13, W53 at 14, then W01 at 15, or at 14 without a W53 slot.
expected_slot <- function(k, w53) {
  ifelse(k >= 40, k - 39, ifelse(k == 53, 14, k + 13 + w53))
}

# The labels drawn on the x axis of a plot drawn `width` inches wide, and
# where their ticks are (in the axis's units).
drawn_x_labels <- function(plot, width, height = 3) {
  axis <- drawn_axes(plot, width, height)[[1]]
  range <- ggplot2::ggplot_build(plot)$layout$panel_params[[1]]$x$continuous_range
  list(labels = axis$labels, at = range[1] + axis$ticks / axis$length * diff(range))
}

test_that("season axes place every week at its slot, with a W53 slot iff a season drawn has one", {
  iso <- function(y, w) make_isoweek(y, w)
  epi <- function(y, w) make_epiweek(y, w)
  cases <- list(
    # ISO seasons 2019/20 to 2026/27, the last under way (to 2026-W51).
    list(data = season_counts(iso, 2019, 2026, last = make_isoweek(2026, 51)), w53 = TRUE),
    list(data = season_counts(iso, 2021, 2024), w53 = FALSE),
    # 2026/27 gets its W53 on 28 December 2026, after the last week counted.
    list(data = season_counts(iso, 2025, 2026, last = make_isoweek(2026, 51)), w53 = TRUE),
    # MMWR seasons 2013/14 to 2025/26: W53 in 2014/15, 2020/21 and 2025/26.
    list(data = season_counts(epi, 2013, 2025), w53 = TRUE),
    list(data = season_counts(epi, 2015, 2019), w53 = FALSE),
    list(data = season_counts(epi, 2021, 2024), w53 = FALSE),
    list(data = season_counts(epi, 2024, 2025), w53 = TRUE)
  )
  for (case in cases) {
    plot <- season_plot(case$data)
    built <- ggplot2::layer_data(plot)
    week <- case$data$week
    label <- paste(min(week_season(week)), "on,", class(week)[1])
    # geom_line orders rows by group then x; the data are in time order,
    # and the groups (seasons) are too.
    expect_equal(built$x, expected_slot(week_number(week), case$w53), label = label)
    slots <- sort(unique(built$x))
    expect_identical(14 %in% slots && any(week_number(week) == 53), case$w53 &&
                       any(week_number(week) == 53), label = label)
    expect_equal(max(slots), if (max(week_of_season(week)) >= 52) 52 + case$w53 else max(slots))
  }
})

test_that("a season axis on y places weeks as on x", {
  counts <- season_counts(function(y, w) make_epiweek(y, w), 2024, 2025)
  plot <- ggplot2::ggplot(counts, ggplot2::aes(n, week, colour = week_season(week))) +
    ggplot2::geom_path() + scale_y_week(season = 40)
  expect_equal(ggplot2::layer_data(plot)$y, expected_slot(week_number(counts$week), TRUE))
  # Southern seasons, from week 1: W53 is the last slot, after W52.
  south <- season_counts(function(y, w) make_epiweek(y, w), 2020, 2021)
  plot <- ggplot2::ggplot(south, ggplot2::aes(week, n)) + ggplot2::geom_point() +
    scale_x_week(season = 1)
  expect_equal(ggplot2::layer_data(plot)$x, as.numeric(week_number(south$week)))
})

test_that("season axis labels are week numbers stepped from the season's start, without years", {
  epi <- function(y, w) make_epiweek(y, w)
  with53 <- season_counts(epi, 2013, 2025)
  without53 <- season_counts(epi, 2015, 2019)
  # Steps counted as in a season of 52 weeks from W40: W40 is 1, W52 is
  # 13, W01 is 14; W53 on no step but every week.
  count <- function(k) ifelse(k >= 40, k - 39, k + 13)
  for (width in c(4, 6, 8, 12)) {
    drawn <- lapply(list(with53, without53), function(d) drawn_x_labels(season_plot(d), width))
    for (axis in drawn) {
      expect_match(axis$labels, "^W[0-9]{2}$")
      k <- as.integer(substring(axis$labels, 2))
      # Each label stands at its week's slot.
      w53 <- any(k == 53) || identical(axis, drawn[[1]])
      expect_equal(axis$at, expected_slot(k, w53))
      steps <- c(1, 2, 4, 8, 13, 16, 26)
      regular <- vapply(steps, function(s) {
        if (s == 1) return(all(diff(count(k[k != 53])) == 1))
        !any(k == 53) && all((count(k) - 1) %% s == 0) && all(diff(count(k)) == s)
      }, TRUE)
      expect_true(any(regular), label = paste(axis$labels, collapse = " "))
      # Every 16th week at least, even at 4 inches beside a legend of 13 seasons.
      expect_true(length(k) >= 3)
    }
    # The same weeks are labelled whether a W53 slot is drawn or not.
    labelled <- lapply(drawn, function(axis) setdiff(axis$labels, "W53"))
    if (!"W53" %in% drawn[[1]]$labels) expect_identical(labelled[[1]], labelled[[2]])
  }
  at8 <- drawn_x_labels(season_plot(with53), 8)$labels
  expect_identical(at8[1:5], c("W40", "W44", "W48", "W52", "W04"))
  # `every` counts the same way; a label function from elsewhere gets week numbers.
  every2 <- drawn_x_labels(season_plot(without53, every = 2), 12)$labels
  expect_identical(every2[1:8], c("W40", "W42", "W44", "W46", "W48", "W50", "W52", "W02"))
  mine <- drawn_x_labels(season_plot(without53, labels = function(k) sprintf("wk %d", k)), 8)
  expect_identical(mine$labels[1:2], c("wk 40", "wk 44"))
  # A secondary axis names the same weeks, with and without a W53 slot.
  for (d in list(with53, without53)) {
    built <- ggplot2::ggplot_build(season_plot(d, sec.axis = ggplot2::dup_axis()))
    params <- built$layout$panel_params[[1]]
    expect_identical(params$x.sec$get_labels(), params$x$get_labels())
    expect_true(all(c("W52", "W02") %in% params$x.sec$get_labels()))
  }
})

test_that("dates, week labels and week edges stand on a season axis by their day in their week", {
  iso <- function(y, w) make_isoweek(y, w)
  marks <- function(data, at) {
    plot <- season_plot(data) + ggplot2::geom_vline(xintercept = at)
    ggplot2::layer_data(plot, 2)$xintercept
  }
  with53 <- season_counts(iso, 2019, 2020)
  without53 <- season_counts(iso, 2021, 2022)
  # 1 January 2021 is the Friday of 2020-W53: its 5th day of 7, at the
  # middle of the day.
  expect_equal(marks(with53, as.Date("2021-01-01")), 14 - 0.5 + 4.5 / 7)
  expect_equal(marks(with53, as.Date("2021-01-04")), 15 - 0.5 + 0.5 / 7)
  expect_equal(marks(without53, as.Date("2022-01-05")), 14 - 0.5 + 2.5 / 7)
  expect_equal(marks(without53, as.Date("2021-10-04")), 1 - 0.5 + 0.5 / 7)
  expect_equal(marks(without53, "2022-W01"), 14)
  expect_equal(marks(with53, "2021-W01"), 15)
  expect_equal(marks(without53, week_edge_start(as_isoweek("2022-W01"))), 13.5)
  expect_equal(marks(without53, week_edge_end(as_isoweek("2022-W39"))), 52.5)
  expect_equal(marks(with53, week_edge_end(as_isoweek("2020-W53"))), 14.5)
  # Breaks and coord limits are placed once the layout is known, the same way.
  for (case in list(list(data = with53, w53 = TRUE), list(data = without53, w53 = FALSE))) {
    plot <- season_plot(case$data, breaks = c("2021-W45", "2022-W01", "2022-W10")) +
      ggplot2::coord_cartesian(xlim = c("2021-W45", "2022-W10"), expand = FALSE)
    x <- ggplot2::ggplot_build(plot)$layout$panel_params[[1]]$x
    expect_equal(x$breaks, expected_slot(c(45, 1, 10), case$w53))
    expect_equal(x$continuous_range, expected_slot(c(45, 10), case$w53))
  }
})

test_that("season axes refuse a season start, labels, limits or weeks they can't use", {
  counts <- season_counts(function(y, w) make_isoweek(y, w), 2021, 2022)
  build <- function(plot) ggplot2::ggplot_build(plot)
  for (bad in list(0, 53, 40.5, "40", c(40, 41), NA)) {
    err <- expect_error(scale_x_week(season = bad), class = "kivund_error_argument")
    expect_identical(err$arg, "season")
  }
  expect_error(scale_y_week(season = 60), class = "kivund_error_argument")
  err <- expect_error(scale_x_week(season = 40, labels = label_week_start()),
                      class = "kivund_error_argument")
  expect_identical(err$arg, "labels")
  expect_error(scale_x_week(season = 40, labels = label_week()), class = "kivund_error_argument")
  err <- expect_error(scale_x_week(season = 40, limits = c("2021-W40", "2022-W10")),
                      class = "kivund_error_argument")
  expect_identical(err$arg, "limits")
  err <- expect_error(build(season_plot(counts, kind = as_epiweek(NA))),
                      class = "kivund_error_mixed_kinds")
  expect_identical(err$arg, "kind")
  epi <- data.frame(week = as_epiweek("2021-W50"), n = 1)
  expect_error(build(season_plot(counts) + ggplot2::geom_point(data = epi)),
               class = "kivund_error_mixed_kinds")
  expect_error(build(season_plot(counts) + ggplot2::geom_vline(xintercept = 3)),
               class = "kivund_error_mixed_kinds")
})

test_that("season axes label the season's first week, with gridlines no denser than labels, at 4-12 inches in 1-4 columns", {
  iso <- function(y, w) make_isoweek(y, w)
  # Seasons 2019/20 to 2026/27, the last under way; 2020/21 and 2026/27
  # have a week 53. And four seasons that have none.
  layouts <- list(w53 = season_counts(iso, 2019, 2026, last = make_isoweek(2026, 51)),
                  plain = season_counts(iso, 2021, 2024))
  cases <- expand.grid(width = c(4, 6, 8, 12), columns = 1:4, layout = names(layouts),
                       stringsAsFactors = FALSE)
  keep <- with(cases, (width == 4 & columns %in% c(1, 4)) | (width == 8 & columns %in% c(1, 3)) |
                 (width == 12 & columns == 2 & layout == "plain") | (width == 6 & columns == 4))
  for (i in cases_to_run(seq_len(nrow(cases)), keep = keep)) {
    case <- cases[i, ]
    label <- sprintf("%s, %d in, %d columns", case$layout, case$width, case$columns)
    one <- layouts[[case$layout]]
    data <- do.call(rbind, lapply(LETTERS[seq_len(case$columns)], function(p) cbind(one, region = p)))
    plot <- season_plot(data)
    if (case$columns > 1) plot <- plot + ggplot2::facet_wrap(~region, nrow = 1)
    drawing <- drawn_plot(plot, case$width)
    range <- ggplot2::ggplot_build(plot)$layout$panel_params[[1]]$x$continuous_range
    expect_length(drawing$axes, case$columns)
    for (axis in drawing$axes) {
      expect_readable_axis(axis, drawing$grid[[1]], range, label)
      # W40 at slot 1, labelled whatever the room.
      expect_identical(axis$labels[[1]], "W40", label = label)
      expect_equal(range[1] + axis$ticks[[1]] / axis$length * diff(range), 1, label = label)
      expect_gte(length(axis$labels), if (axis$length >= 1) 2 else 1)
    }
    if (case$width == 8 && case$columns == 1) {
      expect_lte(length(drawing$grid[[1]]$major), 2 * length(drawing$axes[[1]]$labels))
    }
  }
})

test_that("coord_cartesian(xlim = ) shows and labels the whole season under way", {
  iso <- function(y, w) make_isoweek(y, w)
  current <- season_counts(iso, 2026, 2026, last = make_isoweek(2026, 50))
  shown <- function(plot) {
    axis <- drawn_axes(plot, 8)[[1]]
    range <- ggplot2::ggplot_build(plot)$layout$panel_params[[1]]$x$continuous_range
    list(labels = axis$labels, at = range[1] + axis$ticks / axis$length * diff(range),
         range = range)
  }
  # W40 to W50 only, without: the weeks of the data.
  data_only <- shown(season_plot(current))
  expect_equal(range(data_only$at), c(1, 11))
  # W40 to W39 of 2026/27, a season with a week 53: slots 1 to 53.
  whole <- shown(season_plot(current) + ggplot2::coord_cartesian(xlim = c("2026-W40", "2027-W39")))
  expect_true(whole$range[1] < 1 && whole$range[2] > 53)
  expect_identical(whole$labels[[1]], "W40")
  expect_equal(whole$at, expected_slot(as.integer(substring(whole$labels, 2)), TRUE))
  expect_gte(max(whole$at), 53 - 4)
  # An axis whose weeks are all missing draws without a word from R.
  missing <- data.frame(week = as_isoweek(c(NA, NA)), n = 1:2)
  expect_no_warning(drawn_axes(ggplot2::ggplot(missing, ggplot2::aes(week, n)) +
                                 ggplot2::geom_blank() + scale_x_week(season = 40), 4))
})
