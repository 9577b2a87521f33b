\name{kivund-package}
\alias{kivund-package}
\alias{kivund}
\docType{package}
\title{Fast Grouping of Dates into Weeks}
\description{
Groups calendar dates into ISO weeks (Monday start), epidemiological weeks
(Sunday start) or year-weeks that start on any weekday, and turns weeks back
into the dates that start them. Week index \eqn{w} on the grid whose weeks
start on weekday \eqn{f} (1 Monday to 7 Sunday) covers the days
\eqn{7w + f - 4} to \eqn{7w + f + 2}, counted from 1970-01-01.
}
\keyword{package}
