# The suite runs quickly after each change, and exhaustively in CI: with
# KIVUND_EXHAUSTIVE=true the long sweeps (every day of two centuries, every
# zone and its thousands of transitions, every lane of every vector length)
# run whole; otherwise each runs on a small fixed sample that always holds the
# cases where weeks go wrong (the turns of years, the years with a week 53,
# leap days, offsets changing, the far ends of every range). The sample is
# the same at every run, so a failure in it is a failure in both.

exhaustive_tests <- function() identical(Sys.getenv("KIVUND_EXHAUSTIVE"), "true")

# All of `cases` when exhaustive; otherwise the cases `keep` names (positions,
# or a logical vector as long as `cases`), the first and the last, and `n`
# more drawn from the rest with a fixed seed (the session's random numbers
# are left as they were).
cases_to_run <- function(cases, n = 0, keep = NULL) {
  size <- length(cases)
  if (exhaustive_tests() || size <= n + 2) return(cases)
  if (is.logical(keep)) keep <- which(keep)
  fixed <- unique(c(1L, size, keep))
  drawn <- fixed_sample(setdiff(seq_len(size), fixed), n)
  cases[sort(unique(c(fixed, drawn)))]
}

# `n` of `positions`, the same at every run.
fixed_sample <- function(positions, n) {
  if (n <= 0 || !length(positions)) return(positions[0])
  if (length(positions) <= n) return(positions)
  had_seed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
  if (had_seed) seed <- get(".Random.seed", envir = globalenv(), inherits = FALSE)
  on.exit(if (had_seed) assign(".Random.seed", seed, envir = globalenv())
          else rm(".Random.seed", envir = globalenv()))
  set.seed(28L, kind = "Mersenne-Twister", normal.kind = "Inversion", sample.kind = "Rejection")
  positions[sample.int(length(positions), n)]
}

# Every day from `from` to `to` when exhaustive; otherwise the days around
# the turn of every year of the span (28 December to 4 January holds the
# first and last week of each year on every grid, week 53 where a year has
# one), 27 February to 1 March of every year (leap days, and the century
# years without one), the first and last day, and `n` days drawn from the
# rest. Dates stored as doubles, as seq() of Dates gives them.
days_to_run <- function(from, to, n = 500) {
  from <- as.Date(from)
  to <- as.Date(to)
  every <- as.double(seq(as.double(from), as.double(to)))
  if (exhaustive_tests()) return(structure(every, class = "Date"))
  years <- as.integer(format(from, "%Y")):(as.integer(format(to, "%Y")) + 1L)
  jan1 <- as.double(as.Date(sprintf("%04d-01-01", years)))
  feb27 <- as.double(as.Date(sprintf("%04d-02-27", years)))
  edges <- c(outer(jan1, -4:3, `+`), outer(feb27, 0:2, `+`))
  days <- cases_to_run(every, n, keep = every %in% edges)
  structure(days, class = "Date")
}
