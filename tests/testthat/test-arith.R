# Operations on weeks of three kinds: the classes and values they give, and
# the errors for everything that has no meaning for weeks.

# The last two weeks of 2020 and the first of 2021 in each kind, and NA.
year_end <- function(week1) week1 + c(-2L, -1L, 0L, NA)
kinds <- list(
  iso = year_end(as_isoweek("2021-W01")),
  epi = year_end(as_epiweek("2021-W01")),
  wed = year_end(as_yearweek("2021-W01", "wed"))
)

test_that("weeks shift by whole numbers and subtract to integer counts", {
  expect_identical(format(kinds$iso), c("2020-W52", "2020-W53", "2021-W01", NA))
  expect_identical(format(kinds$wed), c("2020-W51", "2020-W52", "2021-W01", NA))
  for (kind in names(kinds)) {
    w <- kinds[[kind]]
    i <- unclass(w)
    cases <- list(
      list(w + 1L, i + 1L), list(w + 1, i + 1L), list(2 + w, i + 2L), list(w - 1L, i - 1L),
      list(w + c(0, 1, -1, 5), i + c(0L, 1L, -1L, 5L)), list(w + NA, i + NA_integer_),
      list(+w, i), list(round(w), i), list(floor(w), i), list(signif(w), i)
    )
    for (case in cases) {
      expect_identical(class(case[[1]]), class(w), info = kind)
      expect_identical(unclass(case[[1]]), case[[2]], info = kind)
    }
    expect_identical(w[3] - w, c(2L, 1L, 0L, NA), info = kind)
    expect_identical(diff(w), c(1L, 1L, NA), info = kind)
    expect_identical(w[3] - w[1], 2L, info = kind)
    expect_identical(format(w[2] + 1L), format(w[3]), info = kind)
  }
  expect_identical(names(as_isoweek(c(a = "2021-W01")) + 1L), "a")
  # Shifting off the end of the index range gives NA, not an overflow.
  top <- structure(.Machine$integer.max, class = "kivund_isoweek")
  expect_identical(unclass(top + 1L), NA_integer_)
  expect_identical(unclass(top - 1e12), NA_integer_)
})

test_that("operations without meaning for weeks are clear errors, by class", {
  w <- kinds$iso
  op <- "kivund_error_operation"
  arg <- "kivund_error_argument"
  mixed <- "kivund_error_mixed_kinds"
  cases <- list(
    list(quote(w + w), op), list(quote(w * 2), op), list(quote(w / 2), op),
    list(quote(w ^ 2), op), list(quote(w %% 2), op), list(quote(w %/% 2), op),
    list(quote(w & TRUE), op), list(quote(-w), op), list(quote(!w), op),
    list(quote(w + 0.5), arg), list(quote(w + c(1, 2.5, 1, 1)), arg), list(quote(w + Inf), arg),
    list(quote(w + "1"), op), list(quote(w - c(TRUE, FALSE, NA, TRUE)), op),
    list(quote(w + 1:3), "kivund_error_recycle"),
    list(quote(1 - w), op), list(quote(w - kinds$epi), mixed), list(quote(w == kinds$epi), mixed),
    list(quote(w < kinds$wed), mixed), list(quote(w > 5L), mixed),
    list(quote(w > "2021-13-45"), "kivund_error_unreadable"),
    list(quote(sqrt(w)), op), list(quote(cumsum(w)), op), list(quote(sum(w)), op),
    list(quote(prod(w)), op), list(quote(any(w)), op), list(quote(mean(w)), op)
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), class = case[[2]], info = deparse(case[[1]]))
    expect_error(eval(case[[1]]), class = "kivund_error", info = deparse(case[[1]]))
  }
  # The shift that is not a whole number is named by position.
  cnd <- tryCatch(w + c(1, 2.5, 1, 1), error = identity)
  expect_identical(cnd$position, 2)
})

test_that("text minus weeks counts the weeks between, read in the weeks' kind", {
  for (kind in names(kinds)) {
    w <- kinds[[kind]]
    between <- function(a, b) as.vector(unclass(a)) - as.vector(unclass(b))
    expect_identical(format(w[3]) - w, between(w[3], w), info = kind)
    expect_identical(w - format(w[1]), between(w, w[1]), info = kind)
  }
})

test_that("weeks compare with weeks of their kind and with labels read in that kind", {
  for (kind in names(kinds)) {
    w <- kinds[[kind]]
    expect_identical(w >= format(w[2]), c(FALSE, TRUE, TRUE, NA), info = kind)
    expect_identical("2021-W01" > w, c(TRUE, TRUE, FALSE, NA), info = kind)
    expect_identical(w == w[2], c(FALSE, TRUE, FALSE, NA), info = kind)
    # 2021-01-05 lies in week 2021-W01 of all three kinds.
    expect_identical(w != "2021-01-05", c(TRUE, TRUE, FALSE, NA), info = kind)
    expect_identical(w == NA, rep(NA, 4), info = kind)
  }
  # Epi 2021-W01 and ISO 2020-W53 share an index but not a meaning.
  expect_error(as_epiweek("2021-W01") == as_isoweek("2020-W53"), class = "kivund_error_mixed_kinds")
})

# Every operator, with the week on either side.
all_ops <- c("+", "-", "*", "/", "^", "%%", "%/%", "==", "!=", "<", ">", "<=", ">=", "&", "|")
comparisons <- c("==", "!=", "<", ">", "<=", ">=")
apply_op <- function(op, week, other, week_first) {
  if (week_first) do.call(op, list(week, other)) else do.call(op, list(other, week))
}

# What an operation gave: its value or its error, and the warnings it raised.
outcome <- function(expr) {
  warnings <- character()
  value <- withCallingHandlers(tryCatch(expr, error = identity), warning = function(w) {
    warnings <<- c(warnings, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  list(value = value, warnings = warnings)
}
describe_outcome <- function(got) {
  what <- if (inherits(got$value, "error")) {
    paste("an error of class", paste(class(got$value), collapse = "/"))
  } else {
    # Unclassed: what base R makes of a week and a date need not format.
    sprintf("a value of class %s, %s", paste(class(got$value), collapse = "/"),
            paste(deparse(unclass(got$value)), collapse = " "))
  }
  if (length(got$warnings)) what <- paste0(what, ", warning \"", got$warnings[1], "\"")
  what
}

# Every operator with weeks of each kind on either side of `other`: `right`
# says whether an outcome is what the case calls for. One expectation for
# the table, naming each case that went otherwise and what it gave (a
# reporter's bookkeeping for each of hundreds of cases would take longer
# than the operations).
expect_op_table <- function(other, right, label) {
  wrong <- character()
  for (kind in names(kinds)) for (op in all_ops) for (week_first in c(TRUE, FALSE)) {
    got <- outcome(apply_op(op, kinds[[kind]], other, week_first))
    if (!isTRUE(right(got, kinds[[kind]], op, week_first))) {
      wrong <- c(wrong, sprintf("%s %s %s, %s: %s", kind, label, op,
                                if (week_first) "week first" else "week second",
                                describe_outcome(got)))
    }
  }
  expect(!length(wrong), paste(c("operations that went otherwise:", wrong), collapse = "\n- "))
}

# The error an operator with no meaning for weeks raises.
refusal <- function(op) if (op %in% comparisons) "kivund_error_mixed_kinds" else "kivund_error_operation"

test_that("numbers meet weeks the same way on every R", {
  # What a number may do: shift a week either way round, be subtracted from one.
  shifts <- data.frame(op = c("+", "+", "-"), week_first = c(TRUE, FALSE, TRUE),
                       step = c(2L, 2L, -2L))
  for (number in list(2L, 2)) {
    expect_op_table(number, label = typeof(number), function(got, w, op, week_first) {
      shift <- shifts$step[shifts$op == op & shifts$week_first == week_first]
      if (length(shift)) identical(got$value, w + shift) && !length(got$warnings)
      else inherits(got$value, refusal(op))
    })
  }
})

# Base R's time classes, each with an Ops method of its own: which method runs
# depends on R's version.
time_values <- list(
  Date = as.Date("2020-12-28"),
  POSIXct = as.POSIXct("2020-12-28", tz = "UTC"),
  difftime = as.difftime(1, units = "days")
)

test_that("a date, date-time or difftime meeting weeks is an error on R >= 4.3", {
  skip_if(getRversion() < "4.3.0", "R < 4.3 lets neither method decide")
  for (cls in names(time_values)) {
    expect_op_table(time_values[[cls]], label = cls, function(got, w, op, week_first) {
      inherits(got$value, refusal(op))
    })
  }
  # The error names the user's call and what to write instead.
  cnd <- tryCatch(kinds$iso == time_values$Date, error = identity)
  expect_s3_class(cnd, "kivund_error_mixed_kinds")
  expect_match(conditionMessage(cnd), "as_isoweek", fixed = TRUE)
})

test_that("before R 4.3 base R compares the bare numbers, with a warning, as documented", {
  skip_if(getRversion() >= "4.3.0", "R >= 4.3 lets the week method refuse")
  # Pinned so that a change of base R shows: ?week-arithmetic documents this
  # wrong answer and tells users to treat the warning as an error.
  for (cls in names(time_values)) {
    expect_op_table(time_values[[cls]], label = cls, function(got, w, op, week_first) {
      !inherits(got$value, "condition") && any(grepl("Incompatible methods", got$warnings))
    })
  }
  # The week that starts on 2020-12-28 "differs" from that day.
  expect_false(suppressWarnings(as_isoweek("2020-W53") == as.Date("2020-12-28")))
})
