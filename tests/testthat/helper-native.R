# Shortcuts to the registered routines, and a plain R transcription of the
# week formulas to hold the native results against.

group_weeks <- function(x, type = "kivund_yearweek", firstday = 1L) {
  .Call(C_as_grouped_week_from_date, x, type, firstday)
}
isoweek_starts <- function(x) .Call(C_as_date_from_isoweek, x)
epiweek_starts <- function(x) .Call(C_as_date_from_epiweek, x)
yearweek_starts <- function(x, firstday) .Call(C_as_date_from_yearweek, x, firstday)

as_date_int <- function(days) structure(as.integer(days), class = "Date")
as_date_dbl <- function(days) structure(as.double(days), class = "Date")

int32_max <- 2147483647
# Week indices and day numbers live in 32 bits, and INT_MIN is R's NA.
in_int32 <- function(v) !is.na(v) & v > -2^31 & v <= int32_max

# Day numbers and week indices below are doubles: every integer step is then
# exact (far below 2^53), and the division is the same IEEE division the
# native code performs.
ref_week_from_double <- function(v, firstday) {
  w <- floor(((v + 4) - firstday) / 7)
  as.integer(ifelse(in_int32(w), w, NA))
}
ref_week_from_int <- function(d, firstday) {
  as.integer(floor((as.double(d) + 4 - firstday) / 7))
}
ref_week_start <- function(w, firstday) {
  day <- 7 * as.double(w) + firstday - 4
  as.integer(ifelse(in_int32(day), day, NA))
}

# Weekday of firstday in POSIXlt's numbering (0 Sunday .. 6 Saturday).
posix_wday <- function(firstday) firstday %% 7L

# A machine without a time zone setting makes Sys.timezone() (and packages
# that call it when they load) ask systemd; name the zone instead. Tests that
# are about zones set their own.
if (!nzchar(Sys.getenv("TZ"))) Sys.setenv(TZ = "UTC")

# --- week text, read by the rules --------------------------------------------
# A slow transcription of how week text reads, element by element with
# regular expressions, to hold the one native reader against. Days count
# from 1970-01-01 by whole years and months; on the grid of firstday f, week
# w starts on day 7w + f - 4, and week 1 of a year is the first whose fourth
# day falls in it.

ref_leap_years_through <- function(y) floor(y / 4) - floor(y / 100) + floor(y / 400)
ref_is_leap <- function(y) (y %% 4 == 0 & y %% 100 != 0) | y %% 400 == 0
ref_new_year <- function(y) {
  365 * (y - 1970) + ref_leap_years_through(y - 1) - ref_leap_years_through(1969)
}
ref_first_week <- function(y, f) ceiling((ref_new_year(y) - f + 1) / 7)
ref_weeks_in_year <- function(y, f) ref_first_week(y + 1, f) - ref_first_week(y, f)

# A layout as a regular expression on bytes: %G a year of four digits or a
# sign and at least four, %V two digits, %-V one or two, %% a percent sign,
# every other byte itself. Greedy matching gives a signed year every digit
# of its run that the layout doesn't demand next, as the reader does.
ref_layout_pattern <- function(layout) {
  bytes <- strsplit(layout, "", useBytes = TRUE)[[1]]
  out <- character()
  i <- 1L
  while (i <= length(bytes)) {
    b <- bytes[[i]]
    if (b == "%") {
      d <- bytes[[i + 1L]]
      if (d == "-") {
        out <- c(out, "([0-9]{1,2})")
        i <- i + 3L
        next
      }
      out <- c(out, switch(d, G = "([+-][0-9]{4,}|[0-9]{4})", V = "([0-9]{2})", "%"))
      i <- i + 2L
    } else {
      out <- c(out, if (grepl("^[A-Za-z0-9]$", b, useBytes = TRUE) || charToRaw(b)[[1]] >= 0x80)
        b else paste0("\\", b))
      i <- i + 1L
    }
  }
  list(pattern = paste0("^", paste(out, collapse = ""), "$"),
       year_first = regexpr("%G", layout, fixed = TRUE) < regexpr("%-?V", layout))
}

# One element: list(week, problem, year, weeks) with problem one of NA,
# "malformed", "no_such_week", "out_of_range".
ref_week_of <- function(year_text, number, f) {
  year <- as.numeric(year_text)
  out_of_year <- number < 1 || number > 53
  if (abs(year) >= 1e8) {
    problem <- if (out_of_year) "no_such_week" else "out_of_range"
    return(list(week = NA_integer_, problem = problem, year = 0, weeks = 0L))
  }
  weeks <- ref_weeks_in_year(year, f)
  if (out_of_year || number > weeks) {
    return(list(week = NA_integer_, problem = "no_such_week", year = year, weeks = as.integer(weeks)))
  }
  week <- ref_first_week(year, f) + number - 1
  if (!in_int32(week)) return(list(week = NA_integer_, problem = "out_of_range", year = 0, weeks = 0L))
  list(week = as.integer(week), problem = NA_character_, year = 0, weeks = 0L)
}

ref_malformed <- list(week = NA_integer_, problem = "malformed", year = 0, weeks = 0L)

ref_read_one <- function(s, f, layout = NULL) {
  if (!is.null(layout)) {
    p <- ref_layout_pattern(layout)
    m <- regmatches(s, regexec(p$pattern, s, perl = TRUE, useBytes = TRUE))[[1]]
    if (!length(m)) return(ref_malformed)
    parts <- if (p$year_first) m[2:3] else m[3:2]
    return(ref_week_of(parts[[1]], as.numeric(parts[[2]]), f))
  }
  if (nchar(s, type = "bytes") == 10L && grepl("^.{4}-[0-9]", s, useBytes = TRUE)) {
    m <- regmatches(s, regexec("^([0-9]{4})-([0-9]{2})-([0-9]{2})$", s, useBytes = TRUE))[[1]]
    if (!length(m)) return(ref_malformed)
    ymd <- as.numeric(m[2:4])
    month_days <- c(31, 28 + ref_is_leap(ymd[1]), 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)
    if (ymd[2] < 1 || ymd[2] > 12 || ymd[3] < 1 || ymd[3] > month_days[ymd[2]]) return(ref_malformed)
    day <- ref_new_year(ymd[1]) + sum(month_days[seq_len(ymd[2] - 1)]) + ymd[3] - 1
    return(list(week = as.integer(floor((day + 4 - f) / 7)), problem = NA_character_, year = 0,
                weeks = 0L))
  }
  m <- regmatches(s, regexec("^([+-][0-9]{4,}|[0-9]{4})(-W([0-9]{2})(-[1-7])?|W([0-9]{2})[1-7]?)$",
                             s, useBytes = TRUE))[[1]]
  if (!length(m)) return(ref_malformed)
  ref_week_of(m[2], as.numeric(if (nzchar(m[4])) m[4] else m[6]), f)
}

# The whole vector, as the reader answers: list(value, position, problem,
# year, weeks), stopping at the first element that doesn't read.
ref_read_week_text <- function(x, f, layout = NULL) {
  value <- rep(NA_integer_, length(x))
  for (i in seq_along(x)) {
    if (is.na(x[[i]])) next
    one <- ref_read_one(x[[i]], f, layout)
    if (!is.na(one$problem)) {
      return(list(value = NULL, position = as.double(i), problem = one$problem, year = one$year,
                  weeks = one$weeks))
    }
    value[[i]] <- one$week
  }
  list(value = value, position = 0, problem = NA_character_, year = 0, weeks = 0L)
}

# NULL when the near miss the reader names for malformed text holds, or
# what is wrong with it: hint 1, the default forms read the text as
# `hint_week`; 2, `hint_layout` does; 3, a week number of one digit that
# `hint_layout` reads as it is, and that with its leading zero reads as the
# same week in the layout of two digits.
ref_hint_fault <- function(text, f, hint, hint_layout, hint_week) {
  read <- switch(hint,
    ref_read_one(text, f, NULL),
    ref_read_one(text, f, hint_layout),
    {
      padded <- sub("([Ww])([1-9])$", "\\10\\2", text)
      two_digits <- ref_read_one(padded, f, sub("%-V", "%V", hint_layout, fixed = TRUE))
      if (!identical(two_digits$week, hint_week)) return("hint 3 pads to another week")
      ref_read_one(text, f, hint_layout)
    })
  if (!identical(read$week, hint_week)) return(paste("hint", hint, "names the wrong week"))
  NULL
}
