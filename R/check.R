# Checks of the arguments users pass. Each rule is written once, with one
# message; the checks return the value in the form the native routines
# take, or raise a kivund_error_argument that names the argument.

abort_argument <- function(message, arg, ...) {
  abort_kivund(message, "kivund_error_argument", arg = arg, ...)
}

is_whole_number <- function(x) {
  is.numeric(x) && !is.object(x) && length(x) == 1L && !is.na(x) && is.finite(x) &&
    x == trunc(x)
}

# One whole number, returned as an integer or, beyond the integer range, a
# double.
check_whole_number <- function(x, arg, what = "a single whole number") {
  if (!is_whole_number(x)) {
    abort_argument(sprintf("`%s` must be %s, not %s.", arg, what, describe_value(x)), arg)
  }
  x
}

# Whole numbers of any length (NA allowed): integer, double, or all-NA
# logical. The values themselves are checked natively, element by element.
check_whole_numbers <- function(x, arg) {
  if (!(is.numeric(x) || is_missing_values(x)) || is.object(x)) {
    abort_argument(sprintf("`%s` must be whole numbers, not %s.", arg, describe_class(x)), arg)
  }
  if (is.logical(x)) x <- as.integer(x)
  attributes(x) <- NULL
  x
}

# The tidyverse's recycling rule: every argument has length 1 or one common
# length. Returns that length.
check_recycle <- function(...) {
  args <- list(...)
  lengths <- lengths(args)
  others <- unique(lengths[lengths != 1L])
  if (length(others) > 1L) {
    abort_kivund(
      bullets(sprintf("Can't recycle %s to a common length.",
                      paste0("`", names(args), "`", collapse = " and ")),
              x = paste0("`", names(args), "` has length ", lengths, "."),
              i = "Give each length 1 or the same length."),
      "kivund_error_recycle", lengths = lengths
    )
  }
  if (length(others) == 1L) others else if (length(args)) 1L else 0L
}

# What a weekday argument must be, as R and the SQL functions say it.
weekday_rule <- function(arg) {
  sprintf("`%s` must be a weekday: a whole number from 1 (%s) to 7 (%s) or a weekday name, not",
          arg, capitalise(weekday_names[[1L]]), capitalise(weekday_names[[7L]]))
}

# 1 to 7, or a weekday name in full or in three letters, in any case.
check_firstday <- function(firstday, arg = "firstday") {
  day <- NA_integer_
  if (is.character(firstday) && length(firstday) == 1L && !is.na(firstday)) {
    key <- tolower(firstday)
    day <- match(key, weekday_names)
    if (is.na(day)) day <- match(key, weekday_abbreviations)
  } else if (is_whole_number(firstday) && firstday >= 1 && firstday <= 7) {
    day <- as.integer(firstday)
  }
  if (is.na(day)) {
    abort_argument(
      bullets(sprintf("%s %s.", weekday_rule(arg), describe_value(firstday)),
              i = "Write 3, \"Wednesday\" or \"wed\", say."),
      arg
    )
  }
  day
}

# A single string from `choices`.
check_choice <- function(x, choices, arg) {
  if (!is.character(x) || length(x) != 1L || is.na(x) || !x %in% choices) {
    abort_argument(sprintf("`%s` must be one of %s, not %s.", arg,
                           paste0("\"", choices, "\"", collapse = ", "), describe_value(x)),
                   arg)
  }
  x
}

# TRUE or FALSE.
check_flag <- function(x, arg) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    abort_argument(sprintf("`%s` must be TRUE or FALSE, not %s.", arg, describe_value(x)), arg)
  }
  x
}

# A single string.
check_string <- function(x, arg) {
  if (!is.character(x) || length(x) != 1L || is.na(x)) {
    abort_argument(sprintf("`%s` must be a single string, not %s.", arg, describe_value(x)), arg)
  }
  x
}

check_week <- function(x, arg) {
  if (!is_week(x)) {
    abort_argument(sprintf("`%s` must be a week vector, not %s.", arg, describe_class(x)), arg)
  }
  x
}

# NA of any atomic type, unclassed: the missing week.
is_missing_values <- function(x) {
  !is.null(x) && is.atomic(x) && !is.object(x) && all(is.na(x))
}

# A short value for messages: `3.5`, `"Mon "`, `NA`, or the class of longer
# or classed input.
describe_value <- function(x) {
  if (is.atomic(x) && !is.object(x) && length(x) == 1L) return(paste0("`", quote_value(x), "`"))
  describe_class(x)
}

# A time-zone name, or "" for the session's zone. Whether R knows the zone
# is R's to say, as for any date-time.
check_zone <- function(tz, arg = "tz") {
  if (!is.character(tz) || length(tz) != 1L || is.na(tz)) {
    abort_argument(
      bullets(sprintf("`%s` must be a time-zone name, not %s.", arg, describe_value(tz)),
              i = "Write \"Europe/London\", say, or \"\" for the session's zone."),
      arg
    )
  }
  # No zone name or POSIX TZ rule is this long; kivund keys its learnt zone
  # tables by the name, which R limits to 10000 bytes.
  if (nchar(tz, type = "bytes") > 255L) {
    abort_argument(
      bullets(sprintf("`%s` must be a time-zone name, not text of %.0f bytes.", arg,
                      nchar(tz, type = "bytes")),
              x = sprintf("It starts %s.", quote_value(tz)),
              i = "Write \"Europe/London\", say, or \"\" for the session's zone."),
      arg
    )
  }
  tz
}
