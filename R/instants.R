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

# The first instant of each day (a day count) in zone `tz`: local midnight,
# or where the clocks skip midnight the instant they jump past it, or where
# they show it twice the earlier. Days beyond the span whose offsets are
# learnt are searched for with R's own local dates. A day the zone skipped
# whole (Samoa's 2011-12-30) has no first instant: an error names the first
# such week of `weeks`.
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
    # Week starts repeat: each day is searched for once.
    searched <- unique(days[beyond])
    instants[beyond] <- first_instants_searched(searched, tz)[match(days[beyond], searched)]
    lost <- beyond[is.na(instants[beyond])]
    if (length(lost)) abort_no_midnight(weeks, lost[[1L]], days[lost[[1L]]], tz)
  }
  instants
}

# The first whole second whose local date in `tz` is each day, by bisection
# on R's local dates: offsets lie within a day, so the second 86400 * (day -
# 1) is on an earlier local day and 86400 * (day + 1) on that day or later.
# NA where the first second past the earlier days is on a later day (the
# zone skipped the day). For the few days the zone tables don't reach.
first_instants_searched <- function(days, tz) {
  local_day <- function(t) as.numeric(as.Date(as.POSIXlt(.POSIXct(t, tz = tz))))
  lo <- 86400 * (days - 1)
  hi <- 86400 * (days + 1)
  while (any(hi - lo > 1)) {
    mid <- floor((lo + hi) / 2)
    later <- local_day(mid) >= days
    hi <- ifelse(later, mid, hi)
    lo <- ifelse(later, lo, mid)
  }
  ifelse(local_day(hi) == days, hi, NA_real_)
}

abort_no_midnight <- function(weeks, position, day, tz) {
  zone <- if (nzchar(tz)) short_text(tz) else "the session's time zone"
  abort_kivund(
    bullets(sprintf("Can't give the first instant of every week in %s.", zone),
            x = sprintf("Element %.0f, %s, starts on %s, a day the clocks there skipped.",
                        position, format(weeks[position]), format(.Date(day))),
            i = "Take `week_start()` as dates instead."),
    "kivund_error_no_midnight", position = position, value = format(weeks[position])
  )
}
