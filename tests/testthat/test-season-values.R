# Seasons made from weeks of three ISO seasons, 2019/20 to 2021/22, with the
# middle one absent.
season_sample <- function(sep = "/") {
  week_season(as_isoweek(c(a = "2019-W45", b = "2021-W45", c = "2022-W10", d = NA)), sep = sep)
}

test_that("seasons compare with seasons, names and years, present or not", {
  s <- season_sample()
  cases <- list(
    list(s >= "2020/21", c(a = FALSE, b = TRUE, c = TRUE, d = NA)),
    list(s >= "2020-21", c(a = FALSE, b = TRUE, c = TRUE, d = NA)),
    list(s == 2021, c(a = FALSE, b = TRUE, c = TRUE, d = NA)),
    list(s < 2020L, c(a = TRUE, b = FALSE, c = FALSE, d = NA)),
    list("2020/21" < s, c(a = FALSE, b = TRUE, c = TRUE, d = NA)),
    list(s != season_sample(sep = "-"), c(a = FALSE, b = FALSE, c = FALSE, d = NA)),
    list(s > s[["a"]], c(a = FALSE, b = TRUE, c = TRUE, d = NA)),
    list(s == NA, c(a = NA, b = NA, c = NA, d = NA)),
    list(s + 1, week_season(as_isoweek(c(a = "2020-W45", b = "2022-W45", c = "2023-W10", d = NA)))),
    list(s - 1L, week_season(as_isoweek(c(a = "2018-W45", b = "2020-W45", c = "2021-W10", d = NA)))),
    list(s - s[["a"]], c(0L, 2L, 2L, NA)),
    list(as.integer(s), c(2019L, 2021L, 2021L, NA)),
    list(as.numeric(s), c(2019, 2021, 2021, NA)),
    list(as.character(s), c(a = "2019/20", b = "2021/22", c = "2021/22", d = NA)),
    list(format(s), c(a = "2019/20", b = "2021/22", c = "2021/22", d = "NA")),
    list(s %in% "2021/22", c(FALSE, TRUE, TRUE, FALSE)),
    list(min(s, na.rm = TRUE), week_season(as_isoweek("2019-W45"))),
    list(range(s, na.rm = TRUE), week_season(as_isoweek(c("2019-W45", "2021-W45")))),
    list(max(s), week_season(as_isoweek(NA)))
  )
  for (case in cases) expect_identical(case[[1]], case[[2]])
  expect_output(print(unname(s)), "2019/20 2021/22 2021/22 <NA>")
  expect_output(print(s), "Seasons from week 40")
  expect_output(print(week_season(as_isoweek("2021-W01"), start = 1)), "2021\nSeasons: week-years")
  for (bad in list(quote(s > "2026abc27"), quote(s == "2021-W01"), quote(s < "2020/22"))) {
    expect_error(eval(bad), class = "kivund_error_unreadable")
  }
  for (bad in list(quote(s * 2), quote(-s), quote(s + 0.5), quote(1 - s), quote(sum(s)), quote(s & TRUE))) {
    expect_error(eval(bad), class = if (identical(bad, quote(s + 0.5))) "kivund_error_argument" else "kivund_error_operation")
  }
  expect_error(s == week_season(as_isoweek("2021-W45"), start = 27), class = "kivund_error_mixed_kinds")
})

test_that("seasons combine across tables, written with the first one's separator", {
  s <- season_sample()
  dash <- week_season(as_epiweek(c("2016-W40", "2030-W02")), sep = "-")
  expect_identical(c(s, dash, "2000/01", 2005, NA),
                   structure(c(a = "2019/20", b = "2021/22", c = "2021/22", d = NA, "2016/17", "2029/30",
                               "2000/01", "2005/06", NA),
                             start = 40L, sep = "/", class = "kivund_season"))
  expect_identical(format(c(dash, unname(s[1]))), c("2016-17", "2029-30", "2019-20"))
  x <- s
  x[2] <- "2000-01"
  x[[3]] <- 1999
  x[4] <- NA
  expect_identical(as.character(x), c(a = "2019/20", b = "2000/01", c = "1999/00", d = NA))
  expect_error(x[1] <- "2000/02", class = "kivund_error_unreadable")
  expect_error(c(s, week_season(as_isoweek("2021-W45"), start = 1)), class = "kivund_error_mixed_kinds")
  expect_identical(rep(s[1], 2), c(s[1], s[1]))
  expect_identical(unique(unname(c(s, s))), unname(s[c(1, 2, 4)]))
  expect_identical(rev(s)[[1]], s[[4]])
  # rbind() of tables whose seasons were computed apart, later season first.
  later <- data.frame(season = week_season(as_isoweek("2024-W01")), n = 1)
  earlier <- data.frame(season = week_season(as_isoweek("2015-W50"), sep = "-"), n = 2)
  bound <- rbind(later, earlier, data.frame(season = "2010/11", n = 3))
  expect_s3_class(bound$season, "kivund_season")
  expect_identical(names(table(bound$season)), c("2010/11", "2015/16", "2023/24"))
  expect_identical(bound$season == "2015/16", c(FALSE, TRUE, FALSE))
  skip_if_not_installed("dplyr")
  both <- dplyr::bind_rows(later, earlier)
  expect_identical(format(both$season), c("2023/24", "2015/16"))
  expect_identical(format(vctrs::vec_c(earlier$season, "2000/01")), c("2015-16", "2000-01"))
  expect_identical(unname(dplyr::if_else(c(TRUE, FALSE), s[1:2], s[1:2] + 1)), unname(s[1:2] + c(0, 1)))
  expect_error(dplyr::bind_rows(later, data.frame(season = week_season(as_isoweek("2024-W01"), start = 20))),
               class = "kivund_error_mixed_kinds")
  expect_error(dplyr::bind_rows(later, data.frame(season = "2024/26")), class = "kivund_error_unreadable")
})

test_that("tables, factors, groups and legends keep seasons in time order", {
  far <- week_season(as_isoweek(c("+10000-W45", "9999-W45", "-0001-W45", "0999-W45", "2020-W45")))
  in_time <- c("-0001/00", "0999/00", "2020/21", "9999/00", "+10000/01")
  expect_identical(format(sort(far)), in_time)
  expect_identical(order(far), c(3L, 4L, 5L, 2L, 1L))
  expect_identical(names(table(far)), in_time)
  expect_identical(summary(c(far, far[1])), stats::setNames(c(1L, 1L, 1L, 1L, 2L), in_time))
  # Thousands of distinct seasons, in reverse and repeated, read as a few are.
  many <- week_season(make_isoweek(c(6000:1, 1:6000, NA), 45))
  expect_identical(as.integer(many), c(6000:1, 1:6000, NA))
  expect_identical(as.integer(unique(many)), c(6000:1, NA))
  expect_identical(order(many), c(as.vector(rbind(6000:1, 6001:12000)), 12001L))
  expect_identical(levels(factor(far)), in_time)
  expect_identical(names(split(seq_along(far), far)), in_time)
  expect_identical(levels(interaction(far, "x")), paste0(in_time, ".x"))
  skip_if_not_installed("dplyr")
  data <- tibble::tibble(season = far, n = seq_along(far))
  expect_identical(format(dplyr::arrange(data, season)$season), in_time)
  grouped <- dplyr::summarise(dplyr::group_by(data, season), n = sum(n))
  expect_identical(format(grouped$season), in_time)
  expect_identical(format(dplyr::filter(data, season >= "2020/21")$season), c("+10000/01", "9999/00", "2020/21"))
  expect_output(print(data), "<season>")
  skip_if_not_installed("ggplot2")
  plot <- ggplot2::ggplot(data, ggplot2::aes(n, n, colour = season)) + ggplot2::geom_point()
  scale <- ggplot2::ggplot_build(plot)$plot$scales$get_scales("colour")
  expect_true(inherits(scale, "ScaleDiscrete"))
  expect_identical(as.character(scale$get_limits()), in_time)
})
