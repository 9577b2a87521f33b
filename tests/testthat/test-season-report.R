# The faults a weekly season report met, one case each: what the code gives
# and what the report needs. Every case failed before complete_season_weeks()
# was rewritten, seasons became values, and season_baseline() and
# week_last_complete() were added.

# `got` is evaluated case by case, so that one fault does not hide the others.
report_case <- function(case, got, want) {
  list(case = case, got = substitute(got), env = parent.frame(), want = want)
}

raises <- function(expr, class) inherits(tryCatch({ expr; NULL }, error = identity), class)

report_cases <- function() {
  counts <- regional_counts()
  completed <- function() complete_season_weeks(counts, week, region, fill = list(cases = 0))
  only_a <- data.frame(week = as_isoweek(c("2021-W45", "2023-W45", "2022-W50")),
                       region = c("A", "A", "B"), cases = c(1, 2, 3))
  merged <- data.frame(a = c("x.y", "x.y", "x"), b = c("z", "z", "y.z"),
                       week = as_isoweek(c("2020-W01", "2020-W05", "2020-W03")))
  odd_names <- data.frame(week = as_isoweek(c("2020-W01", "2020-W03")), n = 1:2, n = 3:4, x = 5:6,
                          .kivund_order = c(9, 8), check.names = FALSE)
  names(odd_names)[4] <- ""
  seasons_apart <- list(week_season(as_isoweek("2021-W45")), week_season(as_isoweek("2019-W45")))
  list(
    report_case("a series gets the seasons where it has no rows",
                grid_problems(complete_season_weeks(only_a, week, region), "week", "region",
                              "2021-W45", "2023-W45"),
                character()),
    report_case("`to` in a new season completes up to it",
                format(max(complete_season_weeks(counts, week, region, to = "2022-W41")$week)),
                "2022-W41"),
    report_case("the season under way has its weeks before its first case",
                grid_problems(complete_season_weeks(counts, week, region, to = "2022-W41"), "week",
                              "region", "2022-W40", "2022-W41"),
                character()),
    report_case("each series has each week once, week 53 and all",
                grid_problems(completed(), "week", "region", "2019-W40", "2022-W39"), character()),
    report_case("sums by week have no NA at W52",
                {
                  full <- completed()
                  anyNA(tapply(full$cases, format(full$week), sum))
                },
                FALSE),
    report_case("a rolling sum over weeks has no NA",
                if (requireNamespace("slider", quietly = TRUE)) {
                  full <- completed()
                  north <- full[full$region == "north", ]
                  anyNA(slider::slide_index_dbl(north$cases, north$week, sum, .before = 3))
                } else FALSE,
                FALSE),
    report_case("pivot_wider() makes no list-columns",
                if (requireNamespace("tidyr", quietly = TRUE)) {
                  wide <- tidyr::pivot_wider(completed()[c("week", "region", "cases")], names_from = region,
                                             values_from = cases)
                  all(vapply(wide, is.atomic, TRUE)) && nrow(wide) == 157L
                } else TRUE,
                TRUE),
    report_case("`fill` as one bare value is refused, not spread over every number column",
                raises(complete_season_weeks(counts, week, region, fill = 0), "kivund_error_argument"),
                TRUE),
    report_case("series whose values join alike stay apart",
                nrow(complete_season_weeks(merged, week, a, b)), 10L),
    report_case("a user's column named .kivund_order stays",
                complete_season_weeks(odd_names, week)$.kivund_order, c(9, NA, 8)),
    report_case("duplicate and empty column names: added weeks get NA, not the first row's values",
                unname(unlist(complete_season_weeks(odd_names, week)[2, 2:4])), rep(NA_integer_, 3)),
    report_case("a week label is not a season",
                raises(make_season_isoweek("2026-W27", 40), "kivund_error_unreadable"), TRUE),
    report_case("\"2026abc27\", \"2026\\n27\" and \"2026.27\" are not seasons",
                vapply(c("2026abc27", "2026\n27", "2026.27"), function(s) {
                  raises(make_season_isoweek(s, 40), "kivund_error_unreadable")
                }, TRUE, USE.NAMES = FALSE),
                c(TRUE, TRUE, TRUE)),
    report_case("seasons compare with a season that is not present",
                sum(week_season(as_isoweek(c("2019-W45", "2021-W45", "2022-W10"))) >= "2020/21"), 2L),
    report_case("seasons compare with the years they start in",
                week_season(as_isoweek(c("2019-W45", "2021-W45"))) < 2020, c(TRUE, FALSE)),
    report_case("rbind() of tables whose seasons were computed apart keeps time order",
                {
                  bound <- rbind(data.frame(season = seasons_apart[[1]]), data.frame(season = seasons_apart[[2]]))
                  names(table(bound$season))
                },
                c("2019/20", "2021/22")),
    report_case("bind_rows() of tables whose seasons were computed apart",
                if (requireNamespace("dplyr", quietly = TRUE)) {
                  bound <- dplyr::bind_rows(data.frame(season = seasons_apart[[1]]),
                                            data.frame(season = seasons_apart[[2]]))
                  format(sort(bound$season))
                } else c("2019/20", "2021/22"),
                c("2019/20", "2021/22")),
    report_case("the band of earlier seasons has every season at the W53 slot",
                {
                  band <- season_baseline(completed(), week, cases, region, season = "2020/21", seasons = 1)
                  band$seasons[format(band$week) == "2020-W53"]
                },
                c(1L, 1L)),
    report_case("the last complete week of Thursday 17 December 2026",
                c(format(week_last_complete(as.Date("2026-12-17"), as_isoweek(NA))),
                  format(week_last_complete(as.Date("2026-12-17"), as_epiweek(NA)))),
                c("2026-W50", "2026-W49"))
  )
}

test_that("the season report's faults, case by case", {
  cases <- report_cases()
  for (case in cases) {
    got <- tryCatch(eval(case$got, case$env), error = function(e) conditionMessage(e))
    expect_identical(got, case$want, label = case$case)
  }
})
