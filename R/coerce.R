# Where a week vector meets something else: text, NA, weeks of another kind,
# Dates. A week keeps its meaning or the meeting is a classed error; it is
# never silently reread as something else.

# `value` as weeks of the kind of `template`: week vectors of that kind
# pass through, text is read as dates or week labels of that kind, NA of
# any type is the missing week. Anything else, other kinds of week
# included, is an error that names what was met and how to convert it.
as_same_kind <- function(value, template, verb = "combine", arg = "x", call = user_call()) {
  if (same_kind(value, template)) return(value)
  if (is.character(value) && !is.object(value)) {
    return(new_weeks(read_week_text(value, template, arg, call), template))
  }
  if (is_missing_values(value)) return(new_weeks(rep(NA_integer_, length(value)), template))
  abort_mixed_kinds(template, value, verb, call)
}

# Weeks of two kinds, or a week and something that is not a week, met where
# one kind is needed: `==`, c(), `[<-`, match(), seq(), cut()...
abort_mixed_kinds <- function(week, other, verb, call = user_call()) {
  fix <- if (is_week(other)) {
    sprintf("Convert one kind to the other first, with %s or %s.",
            week_constructor(week), week_constructor(other))
  } else if (inherits(other, c("Date", "POSIXt"))) {
    sprintf("Make weeks of the dates first, with %s.", week_constructor(week))
  } else {
    "Use weeks of the same kind, week labels such as \"2021-W02\", or NA."
  }
  abort_kivund(
    bullets(sprintf("Can't %s %s with %s.", verb, week_kind(week), describe_class(other)), i = fix),
    "kivund_error_mixed_kinds",
    x_kind = week_kind(week),
    y_kind = if (is_week(other)) week_kind(other) else class(other)[[1L]],
    call = call
  )
}

# Week indices on the grid of `template` read from "YYYY-MM-DD" dates and
# ISO 8601 week labels (read-text.R); the first element that is neither
# stops everything with a message that quotes it and names the argument it
# came in.
read_week_text <- function(x, template, arg = "x", call = user_call()) {
  read_weeks(x, template, NULL, arg, call)
}
