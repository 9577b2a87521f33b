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

## ----epicurve, eval = has_tidyverse && has_ggplot2----------------------------
library(ggplot2)
ggplot(weekly, aes(week, cases, fill = region)) +
  geom_col() +
  labs(x = "Week of onset (MMWR)", y = "Cases")

## ----eval = has_tidyverse && has_ggplot2--------------------------------------
ggplot(weekly, aes(week, cases, fill = region)) +
  geom_col() +
  scale_x_week(every = 2, name = "Week of onset (MMWR)") +
  theme(axis.text.x = element_text(angle = 45, hjust = 1))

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
try(w %in% as_epiweek("2021-W01"))

## -----------------------------------------------------------------------------
instant <- as.POSIXct("2021-01-02 21:30", tz = "America/New_York")
format(instant, tz = "America/New_York", usetz = TRUE)  # a Saturday evening
format(instant, tz = "UTC", usetz = TRUE)               # already Sunday
as_epiweek(instant)
as_epiweek(as.POSIXct(format(instant, tz = "UTC"), tz = "UTC"))

## ----eval = requireNamespace("data.table", quietly = TRUE)--------------------
path <- tempfile(fileext = ".csv")
data.table::fwrite(transform(counts, week = format(week)), path)
back <- data.table::fread(path)
back$week <- as_epiweek(back$week)
identical(back$week, counts$week)

