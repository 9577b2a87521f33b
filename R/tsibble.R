# Week vectors as the index of a tsibble, through tsibble's documented
# extension points: index_valid() says a class can be an index, and
# interval_pull() gives the interval of its values, in whole weeks. The
# methods are registered when tsibble loads (registration.R),
# so weekly counts go to fill_gaps(), index_by(), fable and feasts as they
# are.

index_valid_week <- function(x) TRUE

interval_pull_week <- function(x) {
  tsibble::new_interval(week = week_step(x))
}

# The largest whole number of weeks that divides every gap between the
# distinct weeks of `x`: 1 for weekly data, 0 when there is no gap to
# measure.
week_step <- function(x) {
  indices <- sort(unique(as.vector(unclass(x))))
  gaps <- unique(diff(indices))
  step <- 0L
  for (gap in gaps) {
    while (gap != 0L) {
      remainder <- step %% gap
      step <- gap
      gap <- remainder
    }
    if (step == 1L) break
  }
  step
}
