#' @include registration.R
NULL

# Weeks as instants: the first instant of each week is local midnight
# starting its first day, in the zone asked for, found from the same zone
# offsets that group date-times into weeks (zones.R).

#' @noRd
as_posixct_week <- function(x, tz = "UTC", ...) {
  tz <- check_zone(tz)
  days <- as.double(native_week_starts(week_indices(x), week_firstday(x)))
  keep_names(.POSIXct(local_midnights(days, tz, x), tz = tz), x)
}

#' @noRd
as_posixlt_week <- function(x, tz = "UTC", ...) {
  tz <- check_zone(tz)
  as.POSIXlt(as_posixct_week(x, tz), tz = tz)
}

# The instant of local midnight starting each day (a day count) in zone
# `tz`. Where the clocks skip or repeat midnight, the instant is the one R
# gives for the day's "YYYY-MM-DD" text in that zone (the earlier of a
# repeated midnight; for a skipped one, mostly the instant that the later
# offset puts at midnight, which shows as the evening before); where R has
# none, an error names the first such week of `weeks`.
local_midnights <- function(days, tz, weeks) {
  if (tz %in% utc_zones) return(days * 86400)
  table <- zone_table(tz)
  instants <- native_zoned_midnights(days, table)
  unresolved <- attr(instants, "unresolved")
  if (is.null(unresolved)) return(instants)
  attr(instants, "unresolved") <- NULL
  rest <- days[unresolved]
  table <- zone_table_covering(tz, table, min(rest) - 1, max(rest) + 1)
  again <- native_zoned_midnights(rest, table)
  instants[unresolved] <- as.vector(again)
  beyond <- unresolved[attr(again, "unresolved")]
  if (length(beyond)) {
    instants[beyond] <- midnights_as_r_reads_them(days[beyond], tz)
    lost <- beyond[is.na(instants[beyond])]
    if (length(lost)) abort_no_midnight(weeks, lost[[1L]], days[lost[[1L]]], tz)
  }
  instants
}

# What as.POSIXct("YYYY-MM-DD", tz = tz) gives for each day.
midnights_as_r_reads_them <- function(days, tz) {
  as.numeric(as.POSIXct(format(.Date(days)), tz = tz, format = "%Y-%m-%d"))
}

abort_no_midnight <- function(weeks, position, day, tz) {
  zone <- if (nzchar(tz)) tz else "the session's time zone"
  abort_kivund(
    bullets(sprintf("Can't give the first instant of every week in %s.", zone),
            x = sprintf("Element %.0f, %s, starts on %s, a day whose clocks skipped midnight.",
                        position, format(weeks[position]), format(.Date(day))),
            i = "R has no instant for that midnight either; take `week_start()` as dates instead."),
    "kivund_error_no_midnight", position = position, value = format(weeks[position])
  )
}
