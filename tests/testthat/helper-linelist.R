# A small linelist: onsets over the turn of 2020 (a 53-week year in ISO and
# epi weeks), two regions, and a gap of empty weeks.
linelist <- function() {
  onset <- as.Date(c("2020-12-14", "2020-12-16", "2020-12-29", "2020-12-31", "2021-01-02",
                     "2021-01-03", "2021-01-05", "2021-01-26", "2021-01-27", NA))
  data.frame(id = seq_along(onset), onset = onset,
             region = c("N", "S", "N", "N", "S", "S", "N", "S", "N", "S"))
}
