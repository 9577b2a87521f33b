# Validation of what users pass, so that only well-formed arguments reach
# the native routines.

weekday_names <- c("monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday")

check_firstday <- function(firstday) {
  ok <- is.numeric(firstday) && length(firstday) == 1L && !is.na(firstday) &&
    firstday == trunc(firstday) && firstday >= 1 && firstday <= 7
  if (!ok) {
    stop("`firstday` must be a single whole number from 1 (Monday) to 7 (Sunday).",
         call. = FALSE)
  }
  as.integer(firstday)
}

iso_date_pattern <- "^[0-9]{4}-[0-9]{2}-[0-9]{2}$"

# Strict "YYYY-MM-DD": anything else, or a day that does not exist, is an
# error that points at the first offender rather than a silent NA.
parse_iso_dates <- function(x) {
  dates <- as.Date(x, format = "%Y-%m-%d", optional = TRUE)
  valid <- is.na(x) | (grepl(iso_date_pattern, x) & !is.na(dates) &
                         format(dates, "%Y-%m-%d") == x)
  if (!all(valid)) {
    bad <- which(!valid)[1]
    stop(sprintf("`x` must hold dates written \"YYYY-MM-DD\": element %d, \"%s\", is not one.",
                 bad, x[[bad]]), call. = FALSE)
  }
  dates
}

# The calendar date of each element of a POSIXct, in the object's own time
# zone ("" or none meaning the session's).
posixct_dates <- function(x) {
  tz <- attr(x, "tzone")
  tz <- if (is.null(tz) || is.na(tz[1])) "" else tz[1]
  as.Date(as.POSIXlt(x, tz = tz))
}

as_date_input <- function(x) {
  if (is_week(x)) return(as.Date(x))
  if (inherits(x, "Date")) {
    if (!typeof(x) %in% c("integer", "double")) {
      stop("`x` is a corrupted Date: its values are neither integer nor double.", call. = FALSE)
    }
    return(x)
  }
  if (inherits(x, "POSIXct")) return(posixct_dates(x))
  if (inherits(x, "POSIXlt")) return(as.Date(x))
  if (is.character(x) && !is.object(x)) return(parse_iso_dates(x))
  stop(sprintf(paste0("`x` must be a Date, a POSIXct or POSIXlt date-time, a week vector, ",
                      "or a character vector of \"YYYY-MM-DD\" dates, not %s."),
               describe_class(x)), call. = FALSE)
}

describe_class <- function(x) {
  if (is.null(x)) return("NULL")
  sprintf("an object of class <%s>", paste(class(x), collapse = "/"))
}
