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
  # Every week of the axis is a candidate; week numbers, with the year under
  # the first and under week 1.
  weeks <- structure(as.integer(breaks), class = "kivund_epiweek")
  expect_identical(weeks, seq(min(weeks), max(weeks)))
  expect_identical(labels, label_week_number()(weeks))
  expect_identical(labels[format(weeks) %in% c("2020-W50", "2020-W53", "2021-W01")],
                   c("W50", "W53", "W01\n2021"))
  built <- ggplot2::ggplot_build(epi_curve())$data[[1]]
  expect_identical(built$x, as.numeric(unclass(as_epiweek(c("2020-W49", "2020-W50", "2020-W52",
                                                            "2020-W53", "2021-W01",
                                                            "2021-W03")))))
})

test_that("scale_x_week() takes the spacing, labels, limits and breaks of weeks", {
  # Counted from week 1 of each year; week 53 is one week from the next
  # week 1, too close for a step of two.
  every_week <- x_scale(epi_curve() + scale_x_week(every = 2, labels = label_week()))
  expect_identical(every_week$get_labels()[!is.na(every_week$get_labels())],
                   c("2020-W49", "2020-W51", "2021-W01", "2021-W03"))
  numbered <- x_scale(epi_curve() + scale_x_week(every = 2, labels = week_number))
  expect_true(all(numbered$get_labels() %in% c(1:53, NA)))
  # Bars outside the limits are dropped, and ggplot2 says so (when it builds
  # or when it draws the plot, depending on its version).
  limited <- suppressWarnings(
    x_scale(epi_curve() + scale_x_week(limits = c("2020-W50", "2020-W53"), every = 2,
                                       labels = label_week())))
  # Limits given as weeks are among the breaks whatever the spacing.
  expect_identical(limited$get_labels()[!is.na(limited$get_labels())],
                   c("2020-W50", "2020-W51", "2020-W53"))
  chosen <- x_scale(epi_curve() + scale_x_week(breaks = c("2020-W50", "2021-W01"),
                                               labels = label_week()))
  expect_identical(chosen$get_labels(), c("2020-W50", "2021-W01"))
  expect_error(scale_x_week(every = 1.5), class = "kivund_error_argument")
  flipped <- ggplot2::ggplot(data.frame(week = as_isoweek(c("2021-W01", "2021-W09")), n = 1:2),
                             ggplot2::aes(n, week)) + ggplot2::geom_point() + scale_y_week()
  labels <- ggplot2::ggplot_build(flipped)$layout$panel_params[[1]]$y$get_labels()
  expect_true(all(grepl("^W[0-9]{2}", labels[!is.na(labels)])))
  expect_match(labels[!is.na(labels)][1], "\n2021$")
})

test_that("breaks a whole number of years apart fall on week 1 of the years", {
  years <- data.frame(week = seq(as_epiweek("2014-W40"), by = 1, length.out = 400), n = 1)
  plot <- ggplot2::ggplot(years, ggplot2::aes(week, n)) + ggplot2::geom_col()
  # About eight years of weeks: breaks on the quarters' first weeks, or on
  # every other of them (half years), the same each year.
  breaks <- x_scale(plot)$get_breaks()
  weeks <- structure(as.integer(breaks[!is.na(breaks)]), class = "kivund_epiweek")
  numbers <- week_number(weeks)
  expect_true(all(numbers %in% c(1L, 14L, 27L, 40L)) && all(c(1L, 27L) %in% numbers))
  expect_length(unique(table(week_year(weeks[week_year(weeks) %in% 2015:2021]))), 1)
  # Years alone when every label is week 1.
  yearly <- x_scale(plot + scale_x_week(every = 52))$get_labels()
  expect_identical(yearly[!is.na(yearly)], as.character(2015:2022))
  twice <- x_scale(plot + scale_x_week(every = 104, labels = label_week()))$get_labels()
  expect_identical(twice[!is.na(twice)], c("2016-W01", "2018-W01", "2020-W01", "2022-W01"))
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

test_that("the axis labels as many weeks as fit, on every panel, without overlaps or bare ticks", {
  weekly <- function(weeks, panels) {
    one <- data.frame(week = seq(as_epiweek("2020-W40"), by = 1, length.out = weeks),
                      n = seq_len(weeks) %% 9 + 1)
    do.call(rbind, lapply(LETTERS[seq_len(panels)], function(p) cbind(one, panel = p)))
  }
  seen <- list()
  for (weeks in c(6, 30, 156, 1040)) for (width in c(4, 8)) for (panels in c(1, 2, 6)) {
    plot <- ggplot2::ggplot(weekly(weeks, panels), ggplot2::aes(week, n)) + ggplot2::geom_col()
    if (panels > 1) plot <- plot + ggplot2::facet_wrap(~panel, nrow = if (panels == 6) 2 else 1)
    axes <- drawn_axes(plot, width, height = if (panels == 6) 4 else 3)
    case <- sprintf("%d weeks, %d in, %d panels", weeks, width, panels)
    expect_length(axes, if (panels == 6) 3 else panels)
    for (axis in axes) {
      lo <- axis$at - axis$width / 2
      hi <- axis$at + axis$width / 2
      expect_true(all(lo >= -1e-6 & hi <= axis$length + 1e-6), label = case)
      expect_true(all(diff(axis$at) > 0) && all(lo[-1] > hi[-length(hi)]), label = case)
      # A tick for each label, under it.
      expect_length(axis$ticks, length(axis$labels))
      expect_true(all(abs(axis$ticks - axis$at) <= axis$width / 2 + 1e-6), label = case)
    }
    seen[[case]] <- axes[[1]]$labels
  }
  # Every week where there is room, a regular step from week 1 where not.
  expect_identical(seen[["6 weeks, 8 in, 1 panels"]],
                   c("W40\n2020", "W41", "W42", "W43", "W44", "W45"))
  expect_identical(seen[["6 weeks, 4 in, 2 panels"]], c("W41\n2020", "W43", "W45"))
  # Not W17, a week past the last bar, in the margin ggplot2 adds.
  expect_identical(seen[["30 weeks, 4 in, 1 panels"]],
                   c("W41\n2020", "W45", "W49", "W01\n2021", "W05", "W09", "W13"))
  expect_identical(seen[["156 weeks, 4 in, 1 panels"]],
                   c("W01\n2021", "W27", "W01\n2022", "W27", "W01\n2023", "W27"))
  expect_identical(seen[["1040 weeks, 8 in, 1 panels"]], as.character(seq(2022, 2040, by = 2)))
  # Never fewer than four labels on a single panel, nor two on facets at 8 in.
  counts <- lengths(seen)
  expect_true(all(counts[grepl("1 panels", names(seen))] >= 4))
  expect_true(all(counts[grepl("8 in", names(seen))] >= 2))
})

# The regular steps a week axis may be labelled at, as surveillance reports
# label them: weeks 1, 1 + step, 1 + 2 step ... of each year, leaving out a
# last week closer than a step to the next year's week 1; years at week 1.
steps_of_weeks <- c(1, 2, 4, 8, 13, 16, 26, 52)
on_reference_step <- function(weeks, step) {
  if (step == 52) return(week_number(weeks) == 1L)
  (week_number(weeks) - 1L) %% step == 0L & week_year(weeks + (step - 1L)) == week_year(weeks)
}

# Whether the labels of `weeks` at `at` (inches along an axis of `length`)
# stand apart by half an em, as the guide draws them, once those that would
# stick out of the panel are moved inward.
labels_fit <- function(weeks, at, length, gp) {
  labels <- label_week_number()(weeks)
  widths <- vapply(labels, function(l) {
    grid::convertWidth(grid::grobWidth(grid::textGrob(l, gp = gp)), "in", TRUE)
  }, 0, USE.NAMES = FALSE)
  at <- pmax(pmin(at, length - widths / 2), widths / 2)
  lo <- at - widths / 2
  hi <- at + widths / 2
  length(lo) < 2 || all(lo[-1] - hi[-length(hi)] >= gp$fontsize / 2 / 72 - 1e-9)
}

# A plot of weekly counts drawn at a size, and which step of weeks its
# first axis was labelled at. Gridlines stand at the axis's breaks, a
# regular step of weeks; the labelled weeks must be exactly the weeks of a
# step within the data (or one week of the sparsest step, where even that
# does not fit), and the next denser step whose weeks are all on gridlines
# (the guide labels breaks only) must not fit.
labelled_step <- function(weeks, width, panels, every = NULL) {
  one <- data.frame(week = seq(as_epiweek("2020-W30"), by = 1, length.out = weeks),
                    n = seq_len(weeks) %% 9 + 1)
  data <- do.call(rbind, lapply(LETTERS[seq_len(panels)], function(p) cbind(one, panel = p)))
  plot <- ggplot2::ggplot(data, ggplot2::aes(week, n)) + ggplot2::geom_col() +
    scale_x_week(every = every)
  if (panels > 1) plot <- plot + ggplot2::facet_wrap(~panel, nrow = if (panels == 6) 2 else 1)
  height <- if (panels == 6) 4 else 3
  drawing <- drawn_plot(plot, width, height)
  axis <- drawing$axes[[1]]
  range <- x_scale(plot)$continuous_range
  at_inches <- function(w) (as.numeric(unclass(w)) - range[1]) / diff(range) * axis$length
  weeks_at <- function(fractions) {
    new_weeks(as.integer(round(range[1] + fractions * diff(range))), one$week[0])
  }
  drawn <- weeks_at(axis$ticks / axis$length)
  gridlines <- weeks_at(drawing$grid[[1]]$major)
  # The labels are those of the drawn weeks, with the year where it changes.
  expect_identical(axis$labels, label_week_number()(drawn))
  expect_true(all(drawn %in% gridlines))
  path <- tempfile(fileext = ".png")
  grDevices::png(path, width = width, height = height, units = "in", res = 72)
  on.exit({grDevices::dev.off(); unlink(path)})
  # Where no step fits, one label: a week of the sparsest step.
  step <- NA
  for (s in steps_of_weeks) {
    expected <- one$week[on_reference_step(one$week, s)]
    if (setequal(drawn, expected) || (length(drawn) == 1L && s == 52 && drawn %in% expected)) {
      step <- s
      break
    }
  }
  on_grid <- vapply(steps_of_weeks, function(s) {
    all(one$week[on_reference_step(one$week, s)] %in% gridlines)
  }, TRUE)
  denser <- steps_of_weeks[steps_of_weeks < step & on_grid]
  if (!is.null(every)) denser <- denser[denser >= every]
  if (length(denser)) {
    s <- denser[[length(denser)]]
    candidate <- one$week[on_reference_step(one$week, s)]
    fits <- labels_fit(candidate, at_inches(candidate), axis$length, axis$gp)
    expect_false(fits, label = sprintf("%d weeks at %d in on %d panels: a step of %d weeks fits, but %s were drawn",
                                       weeks, width, panels, s, step))
  }
  list(step = step, labels = axis$labels, length = axis$length, grid = gridlines)
}

test_that("a week axis is labelled at the densest regular step that fits", {
  exhaustive <- Sys.getenv("KIVUND_EXHAUSTIVE") == "true"
  cases <- if (exhaustive) {
    expand.grid(weeks = c(1, 8, 26, 52, 55, 56, 60, 61, 104, 160), width = c(3, 4, 8, 12),
                panels = c(1, 2, 6))
  } else {
    data.frame(weeks = c(1, 8, 26, 52, 55, 56, 61, 104, 160, 52, 160),
               width = c(4, 3, 8, 8, 8, 8, 8, 12, 4, 4, 12),
               panels = c(1, 1, 1, 1, 1, 1, 1, 1, 2, 6, 1))
  }
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    label <- sprintf("%d weeks, %d in, %d panels", case$weeks, case$width, case$panels)
    if (case$weeks == 1) {
      one <- ggplot2::ggplot(data.frame(week = as_epiweek("2020-W30"), n = 1),
                             ggplot2::aes(week, n)) + ggplot2::geom_col()
      labels <- x_scale(one)$get_labels()
      expect_identical(labels[!is.na(labels)], "W30\n2020")
      next
    }
    found <- labelled_step(case$weeks, case$width, case$panels)
    expect_false(is.na(found$step), label = label)
    # Two labels at least on panels of two inches or more (a narrower one
    # may have room for the year alone).
    if (found$length >= 2) expect_gte(length(found$labels), 2)
    # A year of weeks at 8 inches is labelled every 4 weeks or closer.
    if (case$weeks %in% 52:56 && case$width == 8 && case$panels == 1) {
      expect_lte(found$step, 4)
    }
  }
})

test_that("gridlines stand at the breaks, no denser than the labels drawn at 8 inches", {
  cases <- expand.grid(weeks = c(26, 52, 104, 160, 260, 520, 1040), width = c(4, 8, 12),
                       columns = c(1, 2, 4))
  keep <- cases$width == 8 & cases$columns == 1 | (cases$weeks == 160 & cases$width == 4)
  for (i in cases_to_run(seq_len(nrow(cases)), n = 3, keep = keep)) {
    case <- cases[i, ]
    label <- sprintf("%d weeks, %d in, %d columns", case$weeks, case$width, case$columns)
    one <- data.frame(week = seq(as_epiweek("2020-W30"), by = 1, length.out = case$weeks),
                      n = seq_len(case$weeks) %% 9 + 1)
    data <- do.call(rbind, lapply(LETTERS[seq_len(case$columns)], function(p) cbind(one, panel = p)))
    plot <- ggplot2::ggplot(data, ggplot2::aes(week, n)) + ggplot2::geom_col()
    if (case$columns > 1) plot <- plot + ggplot2::facet_wrap(~panel, nrow = 1)
    drawing <- drawn_plot(plot, case$width)
    range <- x_scale(plot)$continuous_range
    for (axis in drawing$axes) expect_readable_axis(axis, drawing$grid[[1]], range, label)
    grid <- drawing$grid[[1]]
    if (case$width == 8 && case$columns == 1) {
      expect_lte(length(grid$major), 2 * length(drawing$axes[[1]]$labels))
      # Minor gridlines (at weeks, or every 2nd week...) only where they
      # stand apart.
      lines <- sort(c(grid$major, grid$minor)) * drawing$axes[[1]]$length
      if (length(grid$minor)) expect_gte(min(diff(lines)), 0.1)
    }
  }
})

test_that("coord_cartesian(xlim = ) labels the whole range it shows", {
  counts <- data.frame(week = seq(as_isoweek("2026-W40"), as_isoweek("2026-W50"), by = 1), n = 1)
  curve <- ggplot2::ggplot(counts, ggplot2::aes(week, n)) + ggplot2::geom_col()
  weeks_drawn <- function(plot) {
    axis <- drawn_axes(plot, 8)[[1]]
    range <- x_scale(plot)$continuous_range
    new_weeks(as.integer(round(range[1] + axis$ticks / axis$length * diff(range))), counts$week[0])
  }
  expect_lte(max(weeks_drawn(curve)), as_isoweek("2026-W50"))
  whole <- weeks_drawn(curve + ggplot2::coord_cartesian(xlim = c("2026-W40", "2027-W39")))
  expect_lte(min(whole), as_isoweek("2026-W44"))
  expect_gte(max(whole), as_isoweek("2027-W33"))
  expect_lte(max(whole), as_isoweek("2027-W39"))
})

test_that("every = k labels every k-th week where it fits, and never fewer weeks than the default", {
  cases <- data.frame(weeks = c(52, 56, 104, 26), width = c(8, 4, 8, 3), every = c(4, 4, 8, 2))
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    label <- sprintf("every %d, %d weeks at %d in", case$every, case$weeks, case$width)
    chosen <- labelled_step(case$weeks, case$width, 1, every = case$every)
    default <- labelled_step(case$weeks, case$width, 1)
    if (default$step <= case$every) {
      expect_identical(chosen$step, case$every, label = label)
    } else {
      expect_gte(length(chosen$labels), length(default$labels))
    }
  }
})

test_that("limits given as weeks are labelled, and the year goes under the first label drawn", {
  axis <- suppressWarnings(drawn_axes(epi_curve() + scale_x_week(limits = c("2020-W50", "2021-W02")),
                                      3))[[1]]
  expect_identical(axis$labels[c(1, length(axis$labels))], c("W50\n2020", "W02"))
  labelled <- suppressWarnings(drawn_axes(epi_curve() +
                                            scale_x_week(limits = c("2020-W50", "2021-W02"),
                                                         labels = label_week()), 3))[[1]]
  expect_identical(labelled$labels[c(1, length(labelled$labels))], c("2020-W50", "2021-W02"))
})

test_that("dates, date-times, labels and weeks go where they belong on a week axis", {
  # Epi weeks: 2021-W01 runs from Sunday 3 January to Saturday 9 January.
  w01 <- as.numeric(unclass(as_epiweek("2021-W01")))
  built <- function(layer) {
    data <- ggplot2::ggplot_build(epi_curve() + layer)$data[[2]]
    data[[intersect(c("xintercept", "x"), names(data))[[1]]]]
  }
  cases <- list(
    list(ggplot2::geom_vline(xintercept = as.Date("2021-01-03")), w01 - 0.5 + 0.5 / 7),
    list(ggplot2::geom_vline(xintercept = as.Date("2021-01-09")), w01 + 0.5 - 0.5 / 7),
    list(ggplot2::geom_vline(xintercept = as.POSIXct("2021-01-05 12:00", tz = "UTC")),
         w01 - 0.5 + 2.5 / 7),
    list(ggplot2::geom_vline(xintercept = as.POSIXct("2021-01-05 06:00", tz = "America/New_York")),
         w01 - 0.5 + 2.25 / 7),
    list(ggplot2::geom_vline(xintercept = "2021-W01"), w01),
    list(ggplot2::geom_vline(xintercept = as_epiweek("2020-W53")), w01 - 1),
    list(ggplot2::annotate("text", x = as.Date("2020-12-31"), y = 1, label = "x"),
         w01 - 1 - 0.5 + 4.5 / 7),
    list(ggplot2::geom_point(ggplot2::aes(x = day, y = 1),
                             data = data.frame(day = as.Date("2021-01-04") + c(0, 7))),
         c(w01 - 0.5 + 1.5 / 7, w01 + 0.5 + 1.5 / 7)),
    # A Date with a fraction of a day is the day it prints as.
    list(ggplot2::geom_vline(xintercept = as.Date("2021-01-05") + 0.9), w01 - 0.5 + 2.5 / 7)
  )
  for (i in seq_along(cases)) {
    expect_equal(built(cases[[i]][[1]]), cases[[i]][[2]], label = paste("case", i))
  }
  # Breaks and limits given as dates.
  scale <- x_scale(epi_curve() + scale_x_week(breaks = as.Date("2021-01-03"),
                                              limits = as.Date(c("2020-12-01", "2021-01-31")),
                                              expand = c(0, 0)))
  expect_equal(scale$breaks, w01 - 0.5 + 0.5 / 7)
  # From the start of Tuesday 1 December to the end of Sunday 31 January.
  index <- function(day) as.numeric(unclass(as_epiweek(as.Date(day))))
  expect_equal(scale$continuous_range,
               c(index("2020-12-01") - 0.5 + 2 / 7, index("2021-01-31") - 0.5 + 1 / 7))
  # Date-times as limits stay at their own instants: from 06:00 on Monday
  # 4 January to noon on Friday 8 January.
  scale <- x_scale(epi_curve() + scale_x_week(
    limits = as.POSIXct(c("2021-01-04 06:00", "2021-01-08 12:00"), tz = "UTC"), expand = c(0, 0)))
  expect_equal(scale$continuous_range, w01 - 0.5 + c(1.25, 5.5) / 7)
  # The y axis reads positions the same way.
  flipped <- ggplot2::ggplot(data.frame(week = as_epiweek(c("2020-W53", "2021-W02")), n = 1:2),
                             ggplot2::aes(n, week)) + ggplot2::geom_point() +
    ggplot2::geom_hline(yintercept = as.Date("2021-01-03")) +
    ggplot2::geom_hline(yintercept = "2021-W01")
  expect_equal(unlist(lapply(ggplot2::ggplot_build(flipped)$data[2:3], `[[`, "yintercept")),
               c(w01 - 0.5 + 0.5 / 7, w01))
  # A scale given its kind places a column of dates.
  days <- data.frame(day = as.Date("2021-01-03") + 0:13, n = 1)
  placed <- ggplot2::ggplot_build(ggplot2::ggplot(days, ggplot2::aes(day, n)) +
                                    ggplot2::geom_point() + scale_x_week(kind = as_epiweek(NA)))
  expect_equal(placed$data[[1]]$x, w01 - 0.5 + (0:13 + 0.5) / 7)
})

test_that("numbers, weeks of another kind and dates on an axis of unknown kind are errors", {
  build <- function(plot) ggplot2::ggplot_build(plot)
  expect_error(build(epi_curve() + ggplot2::geom_vline(xintercept = 18628)),
               class = "kivund_error_mixed_kinds")
  expect_error(build(epi_curve() + ggplot2::geom_vline(xintercept = as_isoweek("2021-W01"))),
               class = "kivund_error_mixed_kinds")
  expect_error(build(epi_curve() + ggplot2::annotate("text", x = 2660, y = 1, label = "x")),
               class = "kivund_error_mixed_kinds")
  expect_error(build(epi_curve() + scale_x_week(kind = as_isoweek(NA))),
               class = "kivund_error_mixed_kinds")
  expect_error(build(epi_curve() + scale_x_week(breaks = c(2660, 2662))),
               class = "kivund_error_mixed_kinds")
  days <- data.frame(day = as.Date("2021-01-03") + 0:13, n = 1)
  expect_error(build(ggplot2::ggplot(days, ggplot2::aes(day, n)) + ggplot2::geom_point() +
                       scale_x_week()), class = "kivund_error_argument")
  expect_error(scale_x_week(kind = "epi"), class = "kivund_error_argument")
  # Infinite positions mean "to the edge", as everywhere in ggplot2.
  rect <- build(epi_curve() + ggplot2::annotate("rect", xmin = -Inf, xmax = Inf, ymin = 0,
                                                ymax = 1, alpha = 0.2))
  expect_identical(rect$data[[2]]$xmin, -Inf)
})

test_that("labels of days step evenly across week 53 and show the year where it changes", {
  # ISO 2020 has a week 53: a step counted from week 1 of each year would
  # put 5 weeks between the last label of 2020 and the first of 2021.
  counts <- data.frame(week = seq(as_isoweek("2020-W30"), by = 1, length.out = 60), n = 1)
  curve <- ggplot2::ggplot(counts, ggplot2::aes(week, n)) + ggplot2::geom_col()
  for (width in c(6, 9)) {
    axis <- drawn_axes(curve + scale_x_week(labels = label_week_start("%Y-%m-%d")), width)[[1]]
    days <- as.Date(axis$labels)
    expect_gte(length(days), 3)
    expect_length(unique(diff(days)), 1)
    expect_true(any(days < as.Date("2020-12-28")) && any(days > as.Date("2021-01-04")))
    # Without a year in the layout, the year goes under the first label and
    # the first of 2021.
    plain <- curve + scale_x_week(labels = label_week_start("%d/%m"))
    axis <- drawn_axes(plain, width)[[1]]
    range <- x_scale(plain)$continuous_range
    starts <- week_start(new_weeks(as.integer(round(range[1] + axis$at / axis$length * diff(range))),
                                   counts$week[0]))
    expect_length(unique(diff(starts)), 1)
    with_year <- grepl("\n", axis$labels)
    expect_identical(sub("\n.*", "", axis$labels), format(starts, "%d/%m"))
    expect_identical(sub(".*\n", "", axis$labels[with_year]), c("2020", "2021"))
    expect_identical(which(with_year), c(1L, which(starts >= as.Date("2021-01-01"))[1]))
  }
})

test_that("week edges shade whole weeks and mark the place between two bars", {
  w14 <- as.numeric(unclass(as_epiweek("2013-W14")))
  counts <- data.frame(week = seq(as_epiweek("2013-W10"), by = 1, length.out = 12), n = 1:12)
  curve <- ggplot2::ggplot(counts, ggplot2::aes(week, n)) + ggplot2::geom_col()
  shaded <- curve +
    ggplot2::annotate("rect", xmin = week_edge_start(as_epiweek("2013-W14")),
                      xmax = week_edge_end(as_epiweek("2013-W16")), ymin = -Inf, ymax = Inf) +
    ggplot2::geom_vline(xintercept = week_edge_end(as_epiweek("2013-W18")))
  rect <- ggplot2::layer_data(shaded, 2)
  bars <- ggplot2::layer_data(shaded, 1)
  # The rectangle reaches past the bars of W14 and W16 on both sides, and
  # not into W13's or W17's.
  first <- bars[bars$x == w14, ]
  last <- bars[bars$x == w14 + 2, ]
  expect_true(rect$xmin <= first$xmin && rect$xmax >= last$xmax)
  expect_true(rect$xmin >= bars$xmax[bars$x == w14 - 1] &&
                rect$xmax <= bars$xmin[bars$x == w14 + 3])
  between <- ggplot2::layer_data(shaded, 3)$xintercept
  expect_true(between > bars$xmax[bars$x == w14 + 4] && between < bars$xmin[bars$x == w14 + 5])
  # Mapped edges, in a plot whose only layer draws them, give a week axis.
  alone <- ggplot2::ggplot(counts[5:6, ]) +
    ggplot2::geom_rect(ggplot2::aes(xmin = week_edge_start(week), xmax = week_edge_end(week),
                                    ymin = 0, ymax = n))
  expect_equal(ggplot2::layer_data(alone)$xmax - ggplot2::layer_data(alone)$xmin, c(1, 1))
  labels <- x_scale(alone)$get_labels()
  expect_true(all(grepl("^W1[45]", labels[!is.na(labels)])))
  # So do weeks and edges in any other aesthetic a layer maps without x or
  # y, whichever comes first, and quietly (no second scale replacing one).
  some <- counts[5:6, ]
  lone_layers <- list(
    xmax_first = list("x", ggplot2::geom_rect(ggplot2::aes(
      xmax = week_edge_end(week), xmin = week_edge_start(week), ymin = 0, ymax = n))),
    xintercept = list("x", ggplot2::geom_vline(ggplot2::aes(xintercept = week))),
    ymin_ymax = list("y", ggplot2::geom_linerange(ggplot2::aes(
      x = n, ymin = week_edge_start(week), ymax = week_edge_end(week)))),
    yintercept = list("y", ggplot2::geom_hline(ggplot2::aes(yintercept = week)))
  )
  for (case in names(lone_layers)) {
    plot <- ggplot2::ggplot(some) + lone_layers[[case]][[2]]
    expect_message(built <- ggplot2::ggplot_build(plot), NA)
    labels <- built$layout$panel_params[[1]][[lone_layers[[case]][[1]]]]$get_labels()
    expect_true(all(grepl("^W1[45]", labels[!is.na(labels)])), info = case)
  }
  # Edges carry their kind of week.
  expect_error(ggplot2::ggplot_build(curve + ggplot2::geom_vline(
    xintercept = week_edge_end(as_isoweek("2013-W18")))), class = "kivund_error_mixed_kinds")
  expect_error(week_edge_start("2013-W14"), class = "kivund_error_argument")
  expect_error(week_edge_end(Sys.Date()), class = "kivund_error_argument")
})

test_that("limits set the ggplot2 ways work, or the error says which call or argument to change", {
  counts <- data.frame(week = seq(as_epiweek("2014-W40"), by = 1, length.out = 30), n = 1)
  curve <- ggplot2::ggplot(counts, ggplot2::aes(week, n)) + ggplot2::geom_col()
  index <- function(x) as.numeric(unclass(as_epiweek(x)))
  widened <- function(lo, hi) c(lo, hi) + c(-1, 1) * 0.05 * (hi - lo)
  zooms <- list(
    labels = list(c("2014-W45", "2015-W05"), widened(index("2014-W45"), index("2015-W05"))),
    weeks = list(as_epiweek(c("2014-W45", "2015-W05")),
                 widened(index("2014-W45"), index("2015-W05"))),
    # Dates at the middle of their days: Sunday 2 November 2014 is the first
    # day of 2014-W45, Wednesday 4 February 2015 the fourth of 2015-W05.
    dates = list(as.Date(c("2014-11-02", "2015-02-04")),
                 widened(index("2014-W45") - 0.5 + 0.5 / 7, index("2015-W05") - 0.5 + 3.5 / 7))
  )
  for (case in names(zooms)) {
    zoomed <- x_scale(curve + ggplot2::coord_cartesian(xlim = zooms[[case]][[1]]))
    expect_equal(zoomed$continuous_range, zooms[[case]][[2]], label = case)
  }
  # xlim() with week labels puts a discrete scale in place of the week scale.
  expect_error(ggplot2::ggplot_build(curve + ggplot2::xlim("2014-W45", "2015-W05")),
               "scale_x_week\\(limits = ", class = "kivund_error_mixed_kinds")
  # Limits of another kind are the fault of the limits, not of the data.
  other <- tryCatch(ggplot2::ggplot_build(curve + scale_x_week(
    limits = as_isoweek(c("2014-W45", "2015-W05")))), kivund_error = identity)
  expect_s3_class(other, "kivund_error_mixed_kinds")
  expect_identical(other$arg, "limits")
  expect_match(conditionMessage(other), "`limits` are ISO weeks")
  expect_error(scale_x_week(limits = c(2345, 2350)), class = "kivund_error_argument")
  expect_error(scale_x_week(limits = "2014-W45"), class = "kivund_error_argument")
})

test_that("a labels function for dates is refused in favour of label_week_start()", {
  skip_if_not_installed("scales")
  dated <- epi_curve() + scale_x_week(labels = scales::label_date())
  err <- tryCatch(x_scale(dated)$get_labels(), kivund_error = identity)
  expect_s3_class(err, "kivund_error_argument")
  expect_identical(err$arg, "labels")
  expect_match(conditionMessage(err), "label_week_start(", fixed = TRUE)
})

test_that("a secondary axis shows the same weeks in another style", {
  plot <- epi_curve() +
    scale_x_week(labels = label_week(),
                 sec.axis = ggplot2::dup_axis(labels = label_week_start("%d/%m")))
  axes <- drawn_axes(plot, 6)
  expect_length(axes, 2)
  weeks <- axes[[which(vapply(axes, function(a) any(grepl("-W", a$labels)), TRUE))]]
  days <- axes[[which(vapply(axes, function(a) any(grepl("/", a$labels)), TRUE))]]
  expect_gte(length(weeks$labels), 4)
  # Days with the year under the first and where it changes.
  expect_identical(days$labels, label_week_start("%d/%m")(as_epiweek(weeks$labels)))
  expect_match(days$labels[[1]], "^[0-9]{2}/[0-9]{2}\n2020$")
  expect_equal(days$at, weeks$at)
})

test_that("a scale shared by plots of two kinds learns each plot's kind afresh", {
  shared <- scale_x_week(labels = label_week())
  iso <- ggplot2::ggplot(data.frame(week = as_isoweek(c("2021-W01", "2021-W02")), n = 1:2),
                         ggplot2::aes(week, n)) + ggplot2::geom_col()
  first <- x_scale(epi_curve() + shared)$get_labels()
  second <- x_scale(iso + shared)$get_labels()
  expect_true("2021-W01" %in% first && "2021-W01" %in% second)
  expect_equal(ggplot2::ggplot_build(iso + shared)$data[[1]]$x,
               as.numeric(unclass(as_isoweek(c("2021-W01", "2021-W02")))))
})

test_that("label styles for week axes", {
  w <- as_epiweek(c("2020-W52", "2020-W53", NA, "2021-W01", "2021-W02"))
  cases <- list(
    list(label_week_number(), c("W52\n2020", "W53", NA, "W01\n2021", "W02")),
    list(label_week_number(prefix = "week "), c("week 52\n2020", "week 53", NA, "week 01\n2021",
                                                "week 02")),
    list(label_week_number(), rev(w), c("W02\n2021", "W01", NA, "W53\n2020", "W52")),
    list(label_week_number(), as_epiweek(c("2020-W01", "2021-W01")), c("2020", "2021")),
    list(label_week_start(), c("20 Dec\n2020", "27 Dec", NA, "3 Jan\n2021", "10 Jan")),
    # The year of the first day, which is not always the week-year.
    list(label_week_start("%d/%m"), as_isoweek(c("2020-W53", "2021-W01")),
         c("28/12\n2020", "04/01\n2021")),
    list(label_week_start("%d %b %y"), c("20 Dec 20", "27 Dec 20", NA, "03 Jan 21", "10 Jan 21")),
    list(label_week_start("%Y-%m-%d"), c("2020-12-20", "2020-12-27", NA, "2021-01-03",
                                         "2021-01-10")),
    list(label_week(), format(w)),
    list(label_week(format = "%G%V"), c("202052", "202053", NA, "202101", "202102"))
  )
  time_locale <- Sys.getlocale("LC_TIME")
  on.exit(Sys.setlocale("LC_TIME", time_locale), add = TRUE)
  Sys.setlocale("LC_TIME", "C")
  for (case in cases) {
    x <- if (length(case) == 3) case[[2]] else w
    expect_identical(case[[1]](x), case[[length(case)]])
  }
  expect_error(label_week(format = "%Y"), class = "kivund_error_argument")
  expect_error(label_week_number()(1:3), class = "kivund_error_argument")
  expect_error(label_week_start(3), class = "kivund_error_argument")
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
