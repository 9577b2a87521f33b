# The vectorised loops must give exactly what the plain formulas give, on the
# inputs where a shortcut would slip: next to multiples of 7, next to whole
# days, at the edges of the 32-bit range, and at every position of a vector
# so that each lane and the leftover elements after the last full vector are
# all exercised.

nan_with_payload <- function(hex) readBin(as.raw(strtoi(substring(hex, seq(15, 1, -2), seq(16, 2, -2)), 16L)), "double")

adversarial_doubles <- function() {
  multiples <- 7 * c(0, 1, 2, 2817, 2818, 1e5, 306783378, 306783379, 2^31 - 1, 2^31, 2^40)
  centres <- c(multiples, -multiples) - 3  # day numbers whose shifted value is a multiple of 7
  nudges <- c(0, 2^-40, -2^-40, 1e-9, -1e-9, 0.5, -0.5, 0.999999, -0.999999, 1, -1, 6, 7)
  near <- as.vector(outer(centres, nudges, `+`))
  ulp_steps <- c(centres * (1 + 2^-52), centres * (1 - 2^-52))
  specials <- c(0, -0, 5e-324, -5e-324, 2.2250738585072014e-308, -2.2250738585072014e-308,
                NA, NaN, Inf, -Inf, .Machine$double.xmax, -.Machine$double.xmax,
                nan_with_payload("7ff8000000000001"), nan_with_payload("fff8dead00000000"),
                nan_with_payload("7ff0000000000001"), 2^52 + 0.5, 2^53, -2^53, 1e10, 1e11,
                0.999, -0.001, 1e-300, -1e-300)
  c(near, ulp_steps, specials)
}

adversarial_ints <- function() {
  centres <- 7 * c(0, 1, 2817, 2818, 306783377, -306783377, 100, -100) - 3
  near <- as.vector(outer(centres, -4:10, `+`))
  c(near, 2147483647L, 2147483646L, 2147483641L, -2147483647L, -2147483646L, NA, 0L, -1L)
}

adversarial_weeks <- function(firstday) {
  shift <- firstday - 4
  edges <- c(floor((2147483647 - shift) / 7), -floor((2147483647 + shift) / 7))
  near <- as.vector(outer(edges[abs(edges) < 2^31], -2:2, `+`))
  near <- near[abs(near) < 2^31]
  as.integer(c(near, 0, 1, -1, 2818, 2147483647, -2147483647, NA, 306783378, -306783378))
}

# Shuffles `values` and holds every window of length 0 to 19 (at each offset
# 0 to 3) of the result, and the whole of it, against the reference. One
# expectation for the lot, naming each window that differs: the windows are
# cases of one table, and a reporter's bookkeeping for each would take far
# longer than the routines.
expect_windows_match <- function(values, native, reference, what) {
  values <- sample(values)
  windows <- expand.grid(len = 0:19, offset = 0:3)
  differ <- character()
  for (i in seq_len(nrow(windows))) {
    window <- values[windows$offset[i] + seq_len(windows$len[i])]
    if (!identical(native(window), reference(window))) {
      differ <- c(differ, sprintf("offset %d, length %d", windows$offset[i], windows$len[i]))
    }
  }
  got <- native(values)
  want <- reference(values)
  if (!identical(got, want)) {
    detail <- ""
    if (length(got) == length(want)) {
      first <- which(xor(is.na(got), is.na(want)) | (!is.na(got) & !is.na(want) & got != want))[1]
      if (!is.na(first)) {
        detail <- sprintf(" (first at %s: %s, not %s)", format(values[first], digits = 17),
                          got[first], want[first])
      }
    }
    differ <- c(differ, paste0("the whole vector", detail))
  }
  expect(!length(differ), sprintf("%s: the native routine differs from the formula at %s", what,
                                  paste(differ, collapse = "; ")))
}

test_that("double days group exactly as floor(((v + 4) - f) / 7)", {
  set.seed(7)
  values <- adversarial_doubles()
  for (f in 1:7) {
    native <- function(v) unclass(group_weeks(as_date_dbl(v), firstday = f))
    reference <- function(v) ref_week_from_double(v, f)
    expect_windows_match(values, native, reference, paste("double, firstday", f))
  }
})

test_that("integer days group exactly as the floored quotient", {
  set.seed(8)
  values <- adversarial_ints()
  for (f in 1:7) {
    native <- function(d) unclass(group_weeks(as_date_int(d), firstday = f))
    reference <- function(d) ref_week_from_int(d, f)
    expect_windows_match(values, native, reference, paste("integer, firstday", f))
  }
})

test_that("week starts are exactly 7w + f - 4, or NA outside 32 bits", {
  set.seed(9)
  for (f in c(1:7, 0L, 8L, -1L, 100L, -2147483647L, 2147483647L)) {
    native <- function(w) unclass(yearweek_starts(w, f))
    reference <- function(w) ref_week_start(w, f)
    expect_windows_match(adversarial_weeks(f), native, reference, paste("firstday", f))
  }
})

test_that("NaN payloads are all missing", {
  payloads <- c("7ff8000000000001", "fff8dead00000000", "7ff0000000000001", "7fffffffffffffff")
  x <- vapply(payloads, nan_with_payload, double(1), USE.NAMES = FALSE)
  expect_true(all(is.nan(x)))
  expect_identical(unclass(group_weeks(as_date_dbl(rep(x, 3)))), rep(NA_integer_, 12))
})
