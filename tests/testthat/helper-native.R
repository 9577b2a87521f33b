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
