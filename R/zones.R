# Time-zone offsets, learnt from R itself and kept for the session.
#
# A zone's wall clock runs a whole number of seconds ahead of UTC, and that
# offset changes only at transitions (daylight saving, a new standard time,
# the end of local mean time). R's own POSIXlt conversion is the reference:
# whatever zone database or extrapolation it uses, the offsets learnt from it
# give the local date it gives. For each zone, the offsets are read once at
# every UTC midnight of a span and each change is narrowed down to its exact
# second by bisection; the native routines then find an instant's offset in
# that table. Transitions in the time-zone database lie days apart (four at
# the least), so a daily grid misses none.
#
# Instants outside the learnt span (or beyond `zone_window`, where data far
# from the rest would make a table of many days) go through POSIXlt one by
# one, so every answer is R's own.

zone_tables <- new.env(parent = emptyenv())

# UTC days 1800-01-01 to 2199-12-31: the widest span learnt.
zone_window <- c(-62091, 84005)

# Spans are learnt in blocks of days, so that data a little beyond the last
# span does not mean learning again at every call.
zone_block <- 4096

# The name under which a zone's table is kept: "" is the session's zone,
# which follows the TZ environment variable.
zone_key <- function(tz) {
  if (nzchar(tz)) tz else paste0("session:", Sys.getenv("TZ", unset = "(unset)"))
}

# The table the native routines read: list(first_day, day_kinds, kinds), for
# each UTC day a kind of day (16 bits), each kind the second at which the
# offset changes (86400 for none) and the offsets before and after it
# (datetimes.cpp describes it); empty before anything is learnt.
empty_zone_table <- list(first_day = 0, day_kinds = raw(), kinds = integer())

zone_table_days <- function(table) length(table$day_kinds) %/% 2

# The zone's learnt table. A zone R does not know gets whatever R gives for
# it, warning included: R is asked once at each call until it answers
# without a condition, and only then is the zone's table trusted as is.
zone_table <- function(tz) {
  entry <- zone_tables[[zone_key(tz)]]
  if (is.null(entry) || !entry$trusted) {
    trusted <- zone_answers_quietly(tz)
    if (is.null(entry)) entry <- list(table = empty_zone_table, trusted = trusted)
    entry$trusted <- trusted
    assign(zone_key(tz), entry, envir = zone_tables)
  }
  entry$table
}

zone_answers_quietly <- function(tz) {
  quiet <- TRUE
  withCallingHandlers(as.POSIXlt(.POSIXct(0, tz = "UTC"), tz = tz),
                      warning = function(w) quiet <<- FALSE, message = function(m) quiet <<- FALSE)
  quiet
}

# The zone's table (`table`, as zone_table() gave it), learnt over UTC days
# `from` to `to` too (as far as the window allows) where it does not cover
# them yet.
zone_table_covering <- function(tz, table, from, to) {
  from <- max(from, zone_window[1])
  to <- min(to, zone_window[2])
  if (from > to) return(table)
  learnt <- zone_table_days(table) > 0
  last <- table$first_day + zone_table_days(table) - 1
  if (learnt && from >= table$first_day && to <= last) return(table)
  from <- max(floor(from / zone_block) * zone_block, zone_window[1])
  to <- min((floor(to / zone_block) + 1) * zone_block - 1, zone_window[2])
  if (learnt) {
    from <- min(from, table$first_day)
    to <- max(to, last)
  }
  learnt_table <- suppressWarnings(learn_zone(tz, from, to))
  if (is.null(learnt_table)) return(table)
  entry <- zone_tables[[zone_key(tz)]]
  entry$table <- learnt_table
  assign(zone_key(tz), entry, envir = zone_tables)
  learnt_table
}

# Seconds by which the zone's wall clock runs ahead of UTC at whole-second
# instants, read from the POSIXlt fields (a leap second's 60th second is read
# as the 59th, so that it stays on its day).
wall_offsets <- function(instants, tz) {
  local <- as.POSIXlt(.POSIXct(instants, tz = tz))
  before <- local$year + 1899
  days <- 365 * before + before %/% 4 - before %/% 100 + before %/% 400 - 719162 + local$yday
  days * 86400 + local$hour * 3600 + local$min * 60 + pmin(floor(local$sec), 59) - instants
}

# The table of UTC days `from` to `to`, or NULL where R gives no offset for
# some instant of the span (those instants then go through POSIXlt).
learn_zone <- function(tz, from, to) {
  grid <- seq(from, to + 1) * 86400
  offsets <- wall_offsets(grid, tz)
  if (anyNA(offsets)) return(NULL)
  changed <- which(offsets[-1L] != offsets[-length(offsets)])
  at <- numeric()
  after <- numeric()
  # Each pair (lo, hi) of whole seconds has the offset `before` at lo and
  # another at hi; bisection closes in on the first second of another
  # offset. If that offset is not the one at the grid's next midnight, a
  # second change lies between, found by the next round.
  lo <- grid[changed]
  hi <- grid[changed + 1L]
  before <- offsets[changed]
  target <- offsets[changed + 1L]
  while (length(lo)) {
    while (any(wide <- hi - lo > 1)) {
      mid <- floor((lo[wide] + hi[wide]) / 2)
      same <- wall_offsets(mid, tz) == before[wide]
      if (anyNA(same)) return(NULL)
      lo[wide] <- ifelse(same, mid, lo[wide])
      hi[wide] <- ifelse(same, hi[wide], mid)
    }
    found <- wall_offsets(hi, tz)
    if (anyNA(found)) return(NULL)
    at <- c(at, hi)
    after <- c(after, found)
    more <- found != target
    lo <- hi[more]
    hi <- grid[changed[more] + 1L]
    before <- found[more]
    target <- target[more]
    changed <- changed[more]
  }
  order <- order(at)
  day_table(from, to, at = c(grid[1L], at[order]), offset = c(offsets[1L], after[order]))
}

# The per-day table of UTC days `from` to `to` from the zone's transitions:
# the offset offset[k] holds from the instant at[k] on. A day with two
# changes (the time-zone database has none) is marked -1, for POSIXlt.
day_table <- function(from, to, at, offset) {
  if (any(abs(offset) >= 86400)) return(NULL)
  starts <- seq(from, to) * 86400
  k <- findInterval(starts, at)
  last <- length(at)
  following <- pmin(k + 1L, last)
  changes <- k < last & at[following] < starts + 86400
  twice <- changes & following < last & at[pmin(following + 1L, last)] < starts + 86400
  change <- ifelse(changes, at[following] - starts, 86400)
  change[twice] <- -1
  days <- paste(change, offset[k], ifelse(changes, offset[following], offset[k]))
  kinds <- unique(days)
  if (length(kinds) > 65536) return(NULL)
  kind <- match(days, kinds) - 1L
  list(first_day = from,
       day_kinds = as.raw(rbind(kind %% 256L, kind %/% 256L)),
       kinds = as.integer(unlist(lapply(strsplit(kinds, " ", fixed = TRUE), as.numeric))))
}

# The instants at which a learnt table shows the offset changing, those at
# a UTC midnight (where one day ends on another offset than the next begins
# with) included: for tests and benchmarks.
zone_changes <- function(table) {
  days <- table$first_day + seq_len(zone_table_days(table)) - 1
  kind <- as.integer(table$day_kinds[c(TRUE, FALSE)]) + 256L * as.integer(table$day_kinds[c(FALSE, TRUE)])
  change <- table$kinds[3L * kind + 1L]
  within <- change >= 0 & change < 86400
  opening <- table$kinds[3L * kind + 2L]
  closing <- table$kinds[3L * kind + 3L]
  at_midnight <- c(FALSE, opening[-1L] != closing[-length(closing)])
  sort(c(days[within] * 86400 + change[within], days[at_midnight] * 86400))
}
