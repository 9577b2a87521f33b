# Times the public functions side by side with what R users write instead
# (base R and its format(), as.Date(), lubridate) and, for the vector
# methods, with the same operation on the bare integer week indices.
#
#   Rscript bench/api.R N [ROUNDS]
#
# Normally started through bench/run, which installs the current source
# tree. Every pair runs once per round, in a fresh random order each round;
# the tables give the medians and their ratios.

args <- commandArgs(trailingOnly = TRUE)
n <- as.numeric(if (length(args) >= 1) args[[1]] else 1e6)
rounds <- as.integer(if (length(args) >= 2) args[[2]] else 15)
for (pkg in "lubridate") {
  if (!requireNamespace(pkg, quietly = TRUE)) install.packages(pkg, quiet = TRUE)
}
suppressPackageStartupMessages(library(kivund))
source(file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))), "timing.R"))
kv <- asNamespace("kivund")

set.seed(42)
days <- sample(-25567L:47482L, n, replace = TRUE)  # 1900 to 2099
dates <- structure(as.double(days), class = "Date")
weeks <- as_isoweek(dates)
other <- rev(weeks)
# Plain integer vectors: unclass() alone would give ALTREP wrappers, which
# are themselves slower to scan than the vectors they wrap.
bare <- unclass(weeks) + 0L
bare_other <- unclass(other) + 0L
date_text <- format(dates)
week_text <- format(weeks)
compact_text <- format(weeks, format = "%G%V")
seconds <- days * 86400 + sample(0:86399, n, replace = TRUE) + 0.5
utc <- .POSIXct(seconds, tz = "UTC")
new_york <- .POSIXct(seconds, tz = "America/New_York")
ten <- dates[1:10]
label <- format(weeks[n %/% 2])
count <- 20000

quietly <- function(expr) invisible(utils::capture.output(expr))

# Each figure: kivund's call, what it is held against, and the target ratio
# (baseline time / kivund time at least `at_least`, or kivund time /
# baseline at most `at_most`).
figures <- list(
  list("format(w)", function() format(weeks),
       "format(as.Date(w), '%G-W%V')", function() format(as.Date(weeks), "%G-W%V"), at_least = 20),
  list("format(w, format = '%G%V')", function() format(weeks, format = "%G%V"),
       "sprintf() of week_year(), week_number()",
       function() sprintf("%04d%02d", week_year(weeks), week_number(weeks)), at_least = 10),
  list("as_isoweek(<YYYYWW text>, format = '%G%V')",
       function() as_isoweek(compact_text, format = "%G%V"),
       "make_isoweek() of substr()",
       function() make_isoweek(as.integer(substr(compact_text, 1, 4)),
                               as.integer(substr(compact_text, 5, 6))), at_least = 3),
  list("as_isoweek(<YYYY-MM-DD text>)", function() as_isoweek(date_text),
       "as.Date(text, '%Y-%m-%d')", function() as.Date(date_text, "%Y-%m-%d"), at_least = 8),
  list("as_isoweek(<YYYY-Www labels>)", function() as_isoweek(week_text),
       "as.Date(text, '%Y-%m-%d')", function() as.Date(date_text, "%Y-%m-%d"), at_least = 8),
  list("as_isoweek(<POSIXct UTC>)", function() as_isoweek(utc),
       "as.Date(x, tz = 'UTC')", function() as.Date(utc, tz = "UTC"), at_least = 2),
  list("as_isoweek(<POSIXct New York>)", function() as_isoweek(new_york),
       "lubridate::floor_date(x, 'week')", function() lubridate::floor_date(new_york, "week"),
       at_least = 1.5),
  list("print(w)", function() quietly(print(weeks)),
       "print(<Date>)", function() quietly(print(dates)), at_most = 1),
  list("table(w)", function() table(weeks),
       "table(<plain integers>)", function() table(bare), at_most = 2),
  list("20000 x as_isoweek(<10 Dates>)",
       function() for (i in seq_len(count)) as_isoweek(ten),
       "20000 x bare .Call",
       function() for (i in seq_len(count)) .Call(kv$C_as_grouped_week_from_date, ten,
                                                   "kivund_isoweek", 1L), at_most = 3)
)

methods <- list(
  "w + 1L" = list(function() weeks + 1L, function() bare + 1L),
  "w - 1" = list(function() weeks - 1, function() bare - 1L),
  "w2 - w1" = list(function() other - weeks, function() bare_other - bare),
  "diff(w)" = list(function() diff(weeks), function() diff(bare)),
  "w < w2" = list(function() weeks < other, function() bare < bare_other),
  "w == w2" = list(function() weeks == other, function() bare == bare_other),
  "w >= label" = list(function() weeks >= label, function() bare >= bare[n %/% 2]),
  "min(w)" = list(function() min(weeks), function() min(bare)),
  "range(w)" = list(function() range(weeks), function() range(bare)),
  "median(w)" = list(function() median(weeks), function() median(bare)),
  "quantile(w)" = list(function() quantile(weeks), function() quantile(bare, type = 1)),
  "summary(w)" = list(function() summary(weeks), function() summary(bare)),
  "seq(w, length.out = n)" = list(function() seq(weeks[1], by = 1, length.out = n),
                                  function() seq(bare[1], by = 1L, length.out = n)),
  "w[i]" = list(function() weeks[seq_len(n / 2)], function() bare[seq_len(n / 2)]),
  "w[i] <- w2[i]" = list(function() { x <- weeks; x[1:1000] <- other[1:1000]; x },
                         function() { x <- bare; x[1:1000] <- bare_other[1:1000]; x }),
  "c(w, w2)" = list(function() c(weeks, other), function() c(bare, bare_other)),
  "rep(w, 2)" = list(function() rep(weeks, 2), function() rep(bare, 2)),
  "rev(w)" = list(function() rev(weeks), function() rev(bare)),
  "sort(w)" = list(function() sort(weeks), function() sort(bare)),
  "order(w)" = list(function() order(weeks), function() order(bare)),
  "unique(w)" = list(function() unique(weeks), function() unique(bare)),
  "duplicated(w)" = list(function() duplicated(weeks), function() duplicated(bare)),
  "match(w, w2)" = list(function() match(weeks, other), function() match(bare, bare_other)),
  "w %in% w2[1:10]" = list(function() weeks %in% other[1:10],
                           function() bare %in% bare_other[1:10]),
  "factor(w)" = list(function() factor(weeks), function() factor(bare)),
  "split(w, g)" = list(function() split(weeks, days %% 10L), function() split(bare, days %% 10L)),
  "as_epiweek(w)" = list(function() as_epiweek(weeks), function() bare - 1L),
  "week_start(w)" = list(function() week_start(weeks),
                        function() structure(bare * 7 - 3, class = "Date")),
  "week_year(w)" = list(function() week_year(weeks),
                        function() as.integer(format(structure(bare * 7, class = "Date"), "%G")))
)

cat(sprintf("n = %.0f, %d rounds, MALLOC_MMAP_THRESHOLD_=%s\n\n", n, rounds,
            Sys.getenv("MALLOC_MMAP_THRESHOLD_", "unset")))

rows <- lapply(figures, function(fig) {
  med <- time_rounds(list(a = fig[[2]], b = fig[[4]]), max(5L, rounds %/% 3L))
  ratio <- if (!is.null(fig$at_least)) med[["b"]] / med[["a"]] else med[["a"]] / med[["b"]]
  target <- if (!is.null(fig$at_least)) sprintf("baseline/kivund >= %g", fig$at_least) else
    sprintf("kivund/baseline <= %g", fig$at_most)
  met <- if (!is.null(fig$at_least)) ratio >= fig$at_least else ratio <= fig$at_most
  data.frame(kivund = fig[[1]], kivund_ms = round(med[["a"]] * 1e3, 2), baseline = fig[[3]],
             baseline_ms = round(med[["b"]] * 1e3, 2), ratio = round(ratio, 2), target = target,
             met = if (met) "yes" else "no")
})
print(do.call(rbind, rows), row.names = FALSE, right = FALSE)

cat("\nVector methods on weeks against the same operation on the bare indices (target <= 2):\n\n")
rows <- lapply(names(methods), function(name) {
  med <- time_rounds(list(weeks = methods[[name]][[1]], bare = methods[[name]][[2]]), rounds)
  ratio <- med[["weeks"]] / med[["bare"]]
  data.frame(operation = name, weeks_ms = round(med[["weeks"]] * 1e3, 2),
             bare_ms = round(med[["bare"]] * 1e3, 2), ratio = round(ratio, 2),
             met = if (ratio <= 2) "yes" else "no")
})
print(do.call(rbind, rows), row.names = FALSE, right = FALSE)
