# Times kivund's conversions side by side with a memory-bound floor kernel,
# base R arithmetic and the packages an R user would reach for instead.
#
#   Rscript bench/run.R N [REPS]
#
# Normally started through bench/run, which installs the current source tree
# and sets the allocator up; kivund must be on the library path. Every
# method runs once per round, in a fresh random order each round; the table
# gives the median of the rounds and each median's ratio to its floor.

args <- commandArgs(trailingOnly = TRUE)
n <- as.numeric(if (length(args) >= 1) args[[1]] else 1e6)
reps <- as.integer(if (length(args) >= 2) args[[2]] else 41)
peer_reps <- max(3L, reps %/% 8L)

for (pkg in c("lubridate", "clock")) {
  if (!requireNamespace(pkg, quietly = TRUE)) install.packages(pkg, quiet = TRUE)
}
library(kivund)
kv <- asNamespace("kivund")
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))

floor_lib <- local({
  dir <- tempfile("floor-")
  dir.create(dir)
  src <- file.path(dir, "floor_kernels.c")
  bench_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)))
  file.copy(file.path(bench_dir, "floor_kernels.c"), src)
  status <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", shQuote(src)),
                    stdout = FALSE)
  if (status != 0) stop("could not compile the floor kernels")
  dyn.load(file.path(dir, paste0("floor_kernels", .Platform$dynlib.ext)))
})
floor_sym <- function(name) getNativeSymbolInfo(name, floor_lib)

set.seed(42)
days <- sample(-25567L:47482L, n, replace = TRUE)  # 1900 to 2099
x_int <- structure(days, class = "Date")
x_dbl <- structure(as.double(days), class = "Date")
weeks <- .Call(kv$C_as_grouped_week_from_date, x_int, "kivund_isoweek", 1L)
stopifnot(identical(unclass(weeks), as.integer((unclass(x_dbl) + 3) %/% 7)))

group <- kv$C_as_grouped_week_from_date
week_start <- kv$C_as_date_from_isoweek
floor_dbl <- floor_sym("floor_from_double")
floor_int <- floor_sym("floor_from_int")
monday <- as.Date("1970-01-05")

methods <- list(
  group_double = function() .Call(group, x_dbl, "kivund_isoweek", 1L),
  group_int = function() .Call(group, x_int, "kivund_isoweek", 1L),
  week_to_date = function() .Call(week_start, weeks),
  floor_double = function() .Call(floor_dbl, x_dbl),
  floor_int = function() .Call(floor_int, x_int),
  base_group = function() (unclass(x_dbl) + 3) %/% 7,
  base_week_to_date = function() structure(unclass(weeks) * 7L - 3L, class = "Date")
)
peers <- list(
  lubridate_floor_date = function() lubridate::floor_date(x_dbl, "week", week_start = 1),
  clock_date_floor = function() clock::date_floor(x_dbl, "week", origin = monday),
  format_iso_week = function() format(x_dbl, "%G-W%V")
)


# Cost of one call on a two-element vector, net of the loop that makes it,
# against a registered .Call that does nothing with the same arguments.
small_call_ns <- function(rounds = 31, calls = 2e5) {
  small <- structure(c(19723, NA), class = "Date")
  empty <- floor_sym("empty_call")
  loops <- list(
    kivund = function() for (i in seq_len(calls)) .Call(group, small, "kivund_isoweek", 1L),
    empty = function() for (i in seq_len(calls)) .Call(empty, small, "kivund_isoweek", 1L),
    loop = function() for (i in seq_len(calls)) NULL
  )
  med <- time_rounds(loops, rounds)
  c(kivund = med[["kivund"]] - med[["loop"]], empty = med[["empty"]] - med[["loop"]]) / calls * 1e9
}

med <- c(time_rounds(methods, reps), time_rounds(peers, peer_reps))
calls <- small_call_ns()

floors <- c(group_double = "floor_double", group_int = "floor_int", week_to_date = "floor_int",
            base_group = "floor_double", base_week_to_date = "floor_int",
            lubridate_floor_date = "floor_double", clock_date_floor = "floor_double",
            format_iso_week = "floor_double", floor_double = "floor_double", floor_int = "floor_int")
cat(sprintf("n = %.0f, %d rounds (%d for peers), MALLOC_MMAP_THRESHOLD_=%s\n\n",
            n, reps, peer_reps, Sys.getenv("MALLOC_MMAP_THRESHOLD_", "unset")))
table <- data.frame(method = names(med), median_ms = round(med * 1e3, 3),
                    ratio_to_floor = round(med / med[floors[names(med)]], 2))
print(table, row.names = FALSE)

figures <- data.frame(
  figure = c("grouping double-stored Dates / floor", "grouping integer-stored Dates / floor",
             "week to date / floor", "base R arithmetic / grouping (doubles)",
             "small-call overhead / empty .Call"),
  ratio = c(med[["group_double"]] / med[["floor_double"]],
            med[["group_int"]] / med[["floor_int"]],
            med[["week_to_date"]] / med[["floor_int"]],
            med[["base_group"]] / med[["group_double"]],
            calls[["kivund"]] / calls[["empty"]]),
  target = c("<= 2.0", "<= 1.5", "<= 1.2", ">= 5", "<= 2.5")
)
figures$ratio <- round(figures$ratio, 2)
figures$met <- ifelse(
  c(figures$ratio[1] <= 2, figures$ratio[2] <= 1.5, figures$ratio[3] <= 1.2,
    figures$ratio[4] >= 5, figures$ratio[5] <= 2.5), "yes", "no")
cat(sprintf("\nsmall call: kivund %.0f ns, empty .Call %.0f ns (loop cost removed)\n\n",
            calls[["kivund"]], calls[["empty"]]))
print(figures, row.names = FALSE)
