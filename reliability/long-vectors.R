# Opt-in check of long vectors (not run by CI: it needs about 18 GB of
# memory). Groups an integer-stored Date vector of 2^31 + 10 elements into
# ISO weeks and converts the weeks back, checking the elements on both sides
# of index 2^31.
#
#   Rscript reliability/long-vectors.R
#
# Run from the package root with kivund on the library path.

ns <- asNamespace("kivund")
n <- 2^31 + 10
positions <- c(1, 2, 2^31 - 1, 2^31, 2^31 + 1, 2^31 + 2, n - 1, n)
days <- c(19723L, -4L, 19724L, NA, 2147483647L, -2147483647L, 0L, 19730L)
weeks_due <- as.integer(floor((as.double(days) + 3) / 7))
starts_due <- as.integer(7 * as.double(weeks_due) - 3)

started <- Sys.time()
x <- integer(n)
x[positions] <- days
class(x) <- "Date"
weeks <- .Call(ns$C_as_grouped_week_from_date, x, "kivund_isoweek", 1L)
rm(x)
invisible(gc())
stopifnot(length(weeks) == n, identical(class(weeks), "kivund_isoweek"))
got_weeks <- unclass(weeks)[positions]
starts <- .Call(ns$C_as_date_from_isoweek, weeks)
rm(weeks)
invisible(gc())
stopifnot(length(starts) == n, typeof(starts) == "integer")
got_starts <- unclass(starts)[positions]

print(data.frame(position = format(positions, scientific = FALSE), day = days,
                 week = got_weeks, week_due = weeks_due,
                 start = got_starts, start_due = starts_due))
ok <- identical(got_weeks, weeks_due) && identical(got_starts, starts_due)
cat(sprintf("long vectors: n = %.0f, %s, %.0f s\n", n, if (ok) "all match" else "MISMATCH",
            as.double(Sys.time() - started, units = "secs")))
quit(status = if (ok) 0L else 1L)
