\name{as_isoweek}
\alias{as_isoweek}
\alias{as_epiweek}
\alias{as_yearweek}
\title{Group Dates into Weeks}
\description{
Turn dates into week vectors: integer vectors of week indices whose class
names the kind of week. \code{as_isoweek()} gives ISO 8601 weeks, which
start on Monday; \code{as_epiweek()} gives epidemiological (MMWR) weeks,
which start on Sunday; \code{as_yearweek()} gives weeks that start on the
weekday \code{firstday}.
}
\usage{
as_isoweek(x)
as_epiweek(x)
as_yearweek(x, firstday = 1L)
}
\arguments{
\item{x}{A \code{Date} vector (integer or double storage), a
  \code{POSIXct} or \code{POSIXlt} date-time (its calendar date in its own
  time zone is used), a character vector of ISO 8601 dates
  \code{"YYYY-MM-DD"}, or a week vector (regrouped from the days that start
  its weeks). Missing values stay missing; a string that is not a valid
  date is an error.}
\item{firstday}{The weekday that starts every week: a single whole number
  from 1 (Monday) to 7 (Sunday).}
}
\value{
An integer vector of week indices, with class \code{"kivund_isoweek"},
\code{"kivund_epiweek"}, or \code{c("kivund_yearweek_<weekday>",
"kivund_yearweek")}. Week \eqn{w} on the grid whose weeks start on weekday
\eqn{f} covers the days \eqn{7w + f - 4} to \eqn{7w + f + 2}, counted from
1970-01-01. Fractions of a day fall into the week of the day that holds them.
}
\seealso{\code{\link{week-methods}} for labels, dates and the operations
that week vectors support.}
\examples{
d <- as.Date(c("2023-12-31", "2024-01-01", NA))
as_isoweek(d)
as_epiweek(d)
as_yearweek(d, firstday = 3)
as_isoweek("2020-12-31")
as_epiweek(as.POSIXct("2021-01-02 23:30", tz = "America/New_York"))
}
