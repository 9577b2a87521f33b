# Checks of what users pass, and the routes from each kind of input to week
# indices, so that only well-formed arguments reach the native routines.


# Week indices of `x` on the grid of `firstday`, for every input the
# constructors take. `template` is a zero-length vector of the target kind,
# used in messages and to regroup week vectors.
input_week_indices <- function(x, template, firstday) {
  if (is_week(x)) return(regroup_weeks(x, firstday))
  if (inherits(x, "Date")) {
    if (!typeof(x) %in% c("integer", "double")) {
      stop("`x` is a corrupted Date: its values are neither integer nor double.", call. = FALSE)
    }
    return(unclass(.Call(C_as_grouped_week_from_date, x, "kivund_yearweek", firstday)))
  }
  if (inherits(x, "POSIXct")) return(posixct_week_indices(x, firstday))
  if (inherits(x, "POSIXlt")) {
    return(unclass(.Call(C_as_grouped_week_from_date, as.Date(x), "kivund_yearweek", firstday)))
  }
  if (is.character(x) && !is.object(x)) return(read_week_text(x, template, firstday))
  if (is_missing_values(x)) return(rep(NA_integer_, length(x)))
  if (is.factor(x)) return(read_week_levels(x, function(text) read_week_text(text, template, firstday)))
  if (is.numeric(x) && !is.object(x)) stop_numeric_weeks(x, template)
  stop(sprintf(paste0("`x` must be a Date, a POSIXct or POSIXlt date-time, a week vector, ",
                      "or a character vector of \"YYYY-MM-DD\" dates or \"YYYY-Www\" weeks, ",
                      "not %s."),
               describe_class(x)), call. = FALSE)
}

# A week of one grid becomes the week of the other grid that holds its
# fourth day: the one that shares most of its days. Labels carry over
# between grids whose week-years start within a few days of each other (ISO
# and epi weeks, say), though not next to New Year in every year. On grids
# f and g it is always a shift by floor((f + 3 - g) / 7) weeks, -1, 0 or 1.
regroup_weeks <- function(x, firstday) {
  from <- week_firstday(x)
  shift <- (from + 3L - firstday) %/% 7L
  indices <- unclass(week_indices(x))
  attributes(indices) <- NULL
  if (shift == 0L) return(indices)
  shift_indices(indices, shift)
}

shift_indices <- function(indices, by) {
  checked <- .Call(C_shift_weeks, indices, by)
  if (checked[[2]] > 0) {
    stop(sprintf("weeks move by whole numbers of weeks only: element %.0f of the shift is %s.",
                 checked[[2]], format(by[[checked[[2]]]], digits = 15)), call. = FALSE)
  }
  checked[[1]]
}

# Zones that are UTC by another name need no time-zone database at all.
utc_zones <- c("UTC", "GMT", "Etc/UTC", "Etc/GMT", "Etc/Universal", "Etc/Zulu", "Zulu",
               "Universal", "GMT0", "Etc/GMT0", "Etc/GMT+0", "Etc/GMT-0")

# The calendar date of each instant in the object's own time zone (the
# session's where it has none), grouped into weeks.
posixct_week_indices <- function(x, firstday) {
  tz <- attr(x, "tzone")
  tz <- if (is.null(tz) || is.na(tz[1])) "" else tz[1]
  # The routines read the numbers and ignore the attributes, so a double
  # POSIXct goes in as it is, uncopied.
  seconds <- if (is.double(x)) x else as.double(x)
  if (tz %in% utc_zones) return(.Call(C_group_utc_seconds, seconds, firstday))

  # The zone's offset is read from the time-zone database at the first and
  # last second of every UTC day the data touch; where the two agree, it
  # holds all day. Only the instants on days when the offset changes, and
  # data so sparse that a table of days would cost more, go through POSIXlt
  # one by one.
  span <- .Call(C_utc_day_span, seconds)
  n_days <- if (length(span)) span[2] - span[1] + 1 else 0
  if (n_days == 0 || n_days > length(seconds) / 2) {
    return(posixlt_week_indices(seconds, tz, firstday))
  }
  days <- seq(span[1], span[2])
  opening <- zone_offsets(days * 86400, tz)
  closing <- zone_offsets(days * 86400 + 86399, tz)
  grouped <- .Call(C_group_local_seconds, seconds, span[1], opening, closing, firstday)
  weeks <- grouped[[1]]
  unresolved <- grouped[[2]]
  if (length(unresolved)) {
    weeks[unresolved] <- posixlt_week_indices(as.vector(seconds)[unresolved], tz, firstday)
  }
  weeks
}

# Seconds by which the zone's wall clock is ahead of UTC at each instant.
zone_offsets <- function(instants, tz) {
  local <- as.POSIXlt(.POSIXct(instants, tz = "UTC"), tz = tz)
  wall <- unclass(as.Date(local)) * 86400 + local$hour * 3600 + local$min * 60 + local$sec
  wall - instants
}

posixlt_week_indices <- function(seconds, tz, firstday) {
  dates <- as.Date(as.POSIXlt(.POSIXct(as.vector(seconds), tz = tz)))
  unclass(.Call(C_as_grouped_week_from_date, dates, "kivund_yearweek", firstday))
}
