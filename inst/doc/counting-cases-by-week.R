## ----setup, include = FALSE---------------------------------------------------
knitr::opts_chunk$set(collapse = TRUE, comment = "#>", fig.width = 7, fig.height = 3.5,
                      dpi = 96)
has_tidyverse <- requireNamespace("dplyr", quietly = TRUE) &&
  requireNamespace("tidyr", quietly = TRUE) && requireNamespace("tibble", quietly = TRUE)
has_ggplot2 <- requireNamespace("ggplot2", quietly = TRUE)

## -----------------------------------------------------------------------------
library(kivund)

## -----------------------------------------------------------------------------
head(linelist)

## -----------------------------------------------------------------------------
linelist$week <- as_epiweek(linelist$onset)
head(linelist$week)

## -----------------------------------------------------------------------------
weeks <- seq(min(linelist$week, na.rm = TRUE), max(linelist$week, na.rm = TRUE))
counts <- as.data.frame(table(week = factor(linelist$week, levels = weeks)),
                        responseName = "cases")
counts$week <- as_epiweek(as.character(counts$week))  # labels back to weeks
head(counts)

## -----------------------------------------------------------------------------
w <- as_epiweek("2020-W52")
w + 1
w + 2
as_epiweek("2021-W05") - w

## ----eval = has_tidyverse, message = FALSE------------------------------------
library(dplyr)
weekly <- tibble::as_tibble(linelist) %>%
  filter(!is.na(onset)) %>%
  mutate(week = as_epiweek(onset)) %>%
  count(region, week, name = "cases")
weekly

## ----eval = has_tidyverse-----------------------------------------------------
weekly <- weekly %>%
  tidyr::complete(region, week = seq(min(week), max(week)), fill = list(cases = 0L))
weekly %>% filter(week >= "2020-W53", week <= "2021-W02")

## ----epicurve, eval = has_tidyverse && has_ggplot2, fig.alt = "Stacked bar chart of cases by MMWR week of onset, from late November 2020 to early April 2021, with the North and South regions in two colours. Cases peak at about 60 a week in 2020-W53 and 2021-W01 and tail off by March. The axis is labelled every other week with week numbers, W49 to W15, the year written under W49 and W01. A dashed line marked schools closed stands on Monday 4 January 2021, a day into the bar of 2021-W01."----
library(ggplot2)
ggplot(weekly, aes(week, cases, fill = region)) +
  geom_col() +
  geom_vline(xintercept = as.Date("2021-01-04"), linetype = "dashed") +
  annotate("label", x = as.Date("2021-01-05"), y = 55, label = "schools closed",
           hjust = 0) +
  labs(x = "Week of onset (MMWR)", y = "Cases")

## ----facets, eval = has_tidyverse && has_ggplot2, fig.height = 3, fig.alt = "Two panels of bar charts, North and South, of cases by MMWR week of onset; each panel's axis is labelled every four weeks, W49, W01, W05, W09 and W13, with the years 2020 and 2021 under W49 and W01."----
ggplot(weekly, aes(week, cases)) +
  geom_col() +
  facet_wrap(~region) +
  labs(x = "Week of onset (MMWR)", y = "Cases")

## ----shading, eval = has_tidyverse && has_ggplot2, fig.height = 2.5, fig.alt = "The epidemic curve with the two weeks 2020-W53 and 2021-W01 shaded in pale red from the left edge of the first bar to the right edge of the second, and a dotted line between the bars of 2021-W05 and 2021-W06."----
holidays <- as_epiweek(c("2020-W53", "2021-W01"))
ggplot(weekly, aes(week, cases)) +
  annotate("rect", xmin = week_edge_start(holidays[1]), xmax = week_edge_end(holidays[2]),
           ymin = -Inf, ymax = Inf, fill = "red", alpha = 0.15) +
  geom_col() +
  geom_vline(xintercept = week_edge_end(as_epiweek("2021-W05")), linetype = "dotted") +
  labs(x = NULL, y = "Cases")

## ----styles, eval = has_tidyverse && has_ggplot2, fig.height = 2.5, fig.alt = c("The epidemic curve with its weeks labelled by their first days, every other week, 14 days apart across week 53: 29 Nov over 2020, 13 Dec, 27 Dec, 10 Jan over 2021, 24 Jan and so on to 4 Apr.", "The epidemic curve with its weeks labelled 2020-W49, 2021-W01, 2021-W05, 2021-W09 and 2021-W13.")----
curve <- ggplot(weekly, aes(week, cases)) + geom_col() + labs(x = NULL, y = "Cases")
curve + scale_x_week(labels = label_week_start("%e %b"))
curve + scale_x_week(labels = label_week())

## ----secondary, eval = has_tidyverse && has_ggplot2, fig.height = 2.5, fig.alt = "The epidemic curve with two axes: week numbers below, every other week from W49 to W15 with the years under W49 and W01, and the first days of the same weeks above, 29 Nov to 11 Apr."----
curve + scale_x_week(sec.axis = dup_axis(labels = label_week_start(), name = NULL))

## ----limits, eval = has_tidyverse && has_ggplot2, fig.height = 2.5, warning = FALSE, fig.alt = "The epidemic curve cut to the weeks 2020-W50 to 2021-W08, every week labelled in full, the labels turned to read upwards."----
# ggplot2 warns of the bars it leaves out, those outside the limits.
curve + scale_x_week(limits = c("2020-W50", "2021-W08"), labels = label_week(),
                     guide = guide_axis_week(angle = 90))

## ----onsets, eval = has_tidyverse && has_ggplot2, fig.height = 2.5, fig.alt = "Daily case counts as points over two weeks from 3 January 2021, each point at its own day; the axis is labelled 2021-W01 and 2021-W02 at the middle of each week."----
onsets <- data.frame(onset = as.Date("2021-01-03") + 0:13,
                     cases = c(6, 7, 8, 12, 6, 12, 13, 9, 9, 4, 6, 5, 9, 7))
ggplot(onsets, aes(onset, cases)) +
  geom_point() +
  scale_x_week(kind = as_epiweek(NA), labels = label_week())

## ----eval = has_tidyverse-----------------------------------------------------
report_day <- as.Date("2021-03-10")
first_day <- min(linelist$onset, na.rm = TRUE)
so_far <- tibble::as_tibble(linelist) %>%
  filter(!is.na(onset), onset <= report_day) %>%
  count(week = as_epiweek(onset), name = "cases") %>%
  mutate(days = week_days_covered(week, first_day, report_day))
so_far %>% filter(days < 7)

## ----partial, eval = has_tidyverse && has_ggplot2, fig.alt = "Bar chart of cases by MMWR week of onset from 2020-W48 to 2021-W10, as the report of Wednesday 10 March 2021 sees them, peaking at about 60 cases a week around W01. The first bar, 2020-W48 with one case, and the last, 2021-W10 with two, are drawn pale grey, the others dark; the legend Days of data reads all 7 for the dark bars and fewer than 7 for the pale ones."----
ggplot(so_far, aes(week, cases, alpha = week_is_complete(week, first_day, report_day))) +
  geom_col() +
  scale_alpha_manual(values = c(`TRUE` = 1, `FALSE` = 0.35), breaks = c("TRUE", "FALSE"),
                     labels = c("all 7", "fewer than 7"), name = "Days of data") +
  labs(x = "Week of onset (MMWR)", y = "Cases")

## -----------------------------------------------------------------------------
days <- as.Date(c("2020-12-26", "2020-12-27", "2020-12-31", "2021-01-01", "2021-01-03",
                  "2021-01-04"))
data.frame(
  date = days,
  weekday = weekdays(days),
  iso = as_isoweek(days),
  epi = as_epiweek(days),
  wednesday = as_yearweek(days, firstday = "Wednesday")
)

## -----------------------------------------------------------------------------
w <- as_isoweek(days)
data.frame(week = w, start = week_start(w), end = week_end(w), year = week_year(w),
           number = week_number(w))

## -----------------------------------------------------------------------------
as_isoweek(as_epiweek("2021-W01"))

## -----------------------------------------------------------------------------
iso_weeks <- seq(make_isoweek(2024, 40), make_isoweek(2025, 20), by = 1)
europe <- data.frame(week = iso_weeks,
                     cases = round(400 * exp(-(seq_along(iso_weeks) - 15)^2 / 50)))
europe_mmwr <- rebin_weeks(europe, week, cases, to = as_epiweek(NA), whole = TRUE)
head(europe_mmwr)
c(iso = sum(europe$cases), mmwr = sum(europe_mmwr$cases))

## ----twosources, eval = has_tidyverse && has_ggplot2, fig.alt = "Line chart of weekly cases on one MMWR week axis from 2024-W40 to 2025-W20: a European series moved from ISO weeks, peaking at about 400 cases around the turn of the year, and a US series peaking at about 250 cases a few weeks later."----
mmwr_weeks <- seq(make_epiweek(2024, 40), make_epiweek(2025, 20), by = 1)
us <- data.frame(week = mmwr_weeks,
                 cases = round(250 * exp(-(seq_along(mmwr_weeks) - 19)^2 / 40)))
both <- rbind(
  data.frame(europe_mmwr[europe_mmwr$days_covered == 7, c("week", "cases")],
             source = "Europe (from ISO weeks)"),
  data.frame(us, source = "United States (MMWR weeks)")
)
ggplot(both, aes(week, cases, colour = source)) +
  geom_line() +
  labs(x = "MMWR week", y = "Cases", colour = NULL)

## -----------------------------------------------------------------------------
hub <- data.frame(target_end_date = as.Date(c("2024-12-28", "2025-01-04", "2025-01-11")),
                  value = c(1520, 1710, 1480))
all(week_end(as_epiweek(hub$target_end_date)) == hub$target_end_date)
hub$week <- as_epiweek(hub$target_end_date)
hub

## -----------------------------------------------------------------------------
sheet <- data.frame(year = c(2024, 2024, 2025, 2025), weeknum = c(52, 53, 1, 2),
                    cases = c(40, 12, 17, 51))
sheet <- cbind(sheet, week_number_days(sheet$year, sheet$weeknum, "weeknum_sunday"))
sheet
rebin_weeks(sheet, c(first, last), cases, to = as_epiweek(NA))

## -----------------------------------------------------------------------------
reports <- data.frame(date = as.Date("2020-12-21") + seq(0, 27, by = 3))
reports$week <- c("2020-52", "2020-52", "2020-52", "2020-53", "2020-53", "2021-01", "2021-01",
                  "2021-02", "2021-02", "2021-02")
week_convention(reports$date, label = reports$week)

## -----------------------------------------------------------------------------
path <- tempfile(fileext = ".csv")
write.csv(counts, path, row.names = FALSE)
back <- read.csv(path)
back$week <- as_epiweek(back$week)
identical(back$week, counts$week)

## -----------------------------------------------------------------------------
as_isoweek(c("2021-W05", "2021W05", "2021-W05-3", "2021-02-01"))
try(as_isoweek(c("2021-W05", "2021-W5")))

## -----------------------------------------------------------------------------
make_epiweek(2021, 1:4)

## -----------------------------------------------------------------------------
as_isoweek("2020-W53")
try(as_isoweek("2021-W53"))
as_isoweek("2020-W53") + 1

## ----seasons, eval = has_tidyverse && has_ggplot2, fig.alt = "Line chart of weekly cases in the MMWR seasons 2019/20 and 2020/21 on an axis from W40 to W39. The 2020/21 line runs through the W53 slot between W52 and W01; the 2019/20 line runs straight from W52 to W01 across it."----
weeks <- seq(make_epiweek(2019, 40), make_epiweek(2021, 39), by = 1)
flu <- data.frame(week = weeks,
                  cases = round(200 * exp(-(week_of_season(weeks) - 16)^2 / 30)))
flu <- complete_season_weeks(flu[flu$cases > 0, ], week, fill = list(cases = 0),
                             to = make_epiweek(2021, 39))
ggplot(flu, aes(week, cases, colour = week_season(week))) +
  geom_line() +
  scale_x_week(season = 40) +
  labs(x = "Week (MMWR)", y = "Cases", colour = "Season")

## -----------------------------------------------------------------------------
d <- as.Date(c("2020-12-31", "2021-01-01", "2021-01-03"))
data.frame(date = d, calendar_year = format(d, "%Y"), iso_week = as_isoweek(d),
           week_year = week_year(as_isoweek(d)))

## -----------------------------------------------------------------------------
w <- as_isoweek(c("2020-W52", "2020-W53", "2021-W01"))
w >= as_isoweek(as.Date("2020-12-28"))
week_start(w) >= as.Date("2020-12-28")
w %in% c("2020-W53", "2021-W01")

## -----------------------------------------------------------------------------
try(w == as_epiweek("2021-W01"))

## -----------------------------------------------------------------------------
w %in% as_isoweek(as_epiweek("2021-W01"))

## -----------------------------------------------------------------------------
instant <- as.POSIXct("2021-01-02 21:30", tz = "America/New_York")
format(instant, tz = "America/New_York", usetz = TRUE)  # a Saturday evening
format(instant, tz = "UTC", usetz = TRUE)               # already Sunday
as_epiweek(instant)
as_epiweek(as.POSIXct(format(instant, tz = "UTC"), tz = "UTC"))

## -----------------------------------------------------------------------------
w <- as_epiweek(c("2021-W01", "2020-W37"))
as.POSIXct(w, tz = "America/New_York")
# Chile moved its clocks from 24:00 to 01:00 on Sunday 2020-09-06.
as.POSIXct(w, tz = "America/Santiago")
as_epiweek(as.POSIXct(w, tz = "America/Santiago")) == w

## ----eval = requireNamespace("data.table", quietly = TRUE)--------------------
path <- tempfile(fileext = ".csv")
data.table::fwrite(transform(counts, week = format(week)), path)
back <- data.table::fread(path)
back$week <- as_epiweek(back$week)
identical(back$week, counts$week)

