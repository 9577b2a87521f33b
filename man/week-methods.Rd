\name{week-methods}
\alias{week-methods}
\alias{as.Date.kivund_isoweek}
\alias{as.Date.kivund_epiweek}
\alias{as.Date.kivund_yearweek}
\alias{format.kivund_isoweek}
\alias{format.kivund_epiweek}
\alias{format.kivund_yearweek}
\alias{as.character.kivund_isoweek}
\alias{as.character.kivund_epiweek}
\alias{as.character.kivund_yearweek}
\alias{print.kivund_isoweek}
\alias{print.kivund_epiweek}
\alias{print.kivund_yearweek}
\title{Working with Week Vectors}
\description{
\code{as.Date()} gives the \code{Date} that starts each week.
\code{format()} and \code{as.character()} give labels \code{"YYYY-Www"}: the
year is the calendar year of the week's fourth day, and the week number
counts weeks from the first week whose fourth day falls in that year. For
ISO weeks these are ISO 8601 weeks (as \code{format(d, "\%G-W\%V")}); for
epi weeks, MMWR weeks; year-weeks follow the same rule on their own grid.
\code{print()} shows the kind of week and the labels.

Subsetting (\code{[}, \code{[[}), assignment of weeks of the same kind
(\code{[<-}, \code{[[<-}), \code{c()}, \code{rep()} and \code{unique()}
keep the kind. Weeks of different kinds (ISO and epi weeks, or year-weeks
with different first days) are never combined: that is an error. Sorting,
ordering, comparisons and \code{is.na()} work on the week indices. Week
vectors can be columns of a \code{data.frame}.
}
\usage{
\method{as.Date}{kivund_isoweek}(x, ...)
\method{as.Date}{kivund_epiweek}(x, ...)
\method{as.Date}{kivund_yearweek}(x, ...)
\method{format}{kivund_isoweek}(x, ...)
\method{format}{kivund_epiweek}(x, ...)
\method{format}{kivund_yearweek}(x, ...)
\method{as.character}{kivund_isoweek}(x, ...)
\method{as.character}{kivund_epiweek}(x, ...)
\method{as.character}{kivund_yearweek}(x, ...)
\method{print}{kivund_isoweek}(x, ...)
\method{print}{kivund_epiweek}(x, ...)
\method{print}{kivund_yearweek}(x, ...)
}
\arguments{
\item{x}{A week vector, from \code{\link{as_isoweek}()} and its siblings.}
\item{...}{Ignored by \code{as.Date()}, \code{format()} and
  \code{as.character()}; passed on to \code{print()} for the labels.}
}
\value{
\code{as.Date()}: an integer-stored \code{Date} vector. \code{format()},
\code{as.character()}: a character vector, \code{NA} for missing weeks.
\code{print()}: \code{x}, invisibly.
}
\examples{
w <- as_epiweek(as.Date(c("2020-12-27", "2021-01-03", "2014-12-31")))
w
format(w)
as.Date(w)
sort(c(w, w[1]))
data.frame(week = w, start = as.Date(w))
try(c(w, as_isoweek("2021-01-03")))
}
