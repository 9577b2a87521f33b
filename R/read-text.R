# Week text read into week indices: dates and week labels in their default
# forms, or text in a layout given with `format =`. One native reader does
# both (src/reading.cpp); the first element it cannot read stops everything
# with a message that quotes it, and the same text fails the same way on
# either road.

# Week indices on the grid of `template` read from `x`, in the default forms
# when `layout` is NULL (the layout otherwise, already checked).
read_weeks <- function(x, template, layout = NULL, arg = "x", call = user_call()) {
  read <- native_parse_text(x, week_firstday(template), layout)
  if (read$position > 0) abort_unreadable(x, read, template, layout, arg, call)
  read$value
}

abort_unreadable <- function(x, read, template, layout, arg, call) {
  value <- x[[read$position]]
  where <- sprintf("Element %.0f, %s,", read$position, quote_value(value))
  fail <- function(message, class) {
    abort_kivund(message, c(class, "kivund_error_unreadable"), position = read$position,
                 value = value, arg = arg, call = call)
  }
  if (identical(read$problem, "no_such_week")) {
    fault <- if (read$weeks == 0L) {
      sprintf("%s names a week no year has.", where)
    } else {
      sprintf("%s is not a week of %s: %.0f has %d weeks.", where, week_kind(template),
              read$year, read$weeks)
    }
    fail(bullets(sprintf("`%s` must hold weeks that exist.", arg), x = fault),
         "kivund_error_no_such_week")
  }
  if (identical(read$problem, "out_of_range")) {
    fail(bullets(sprintf("`%s` must hold weeks kivund can represent.", arg),
                 x = sprintf("%s is too far from 1970.", where)),
         "kivund_error_out_of_range")
  }
  hint <- near_miss_line(read, template, layout)
  message <- if (is.null(layout)) {
    bullets(sprintf("`%s` must hold dates \"YYYY-MM-DD\" or weeks \"YYYY-Www\".", arg),
            x = paste(where, "is neither."),
            i = if (is.null(hint)) {
              "Weeks may also be written \"YYYYWww\", \"YYYY-Www-D\" or \"YYYYWwwD\"."
            } else {
              hint
            })
  } else {
    # The week that holds 2021-02-04 (day 18662), shown in both forms.
    example <- new_weeks((18662L + 4L - week_firstday(template)) %/% 7L, template)
    lines <- bullets(sprintf("`%s` must hold weeks in the layout %s.", arg, quote_value(layout)),
                     x = paste(where, "is not written that way."),
                     i = sprintf("Week %s is written %s.", format_week(example),
                                 quote_value(format_week_layout(example, layout))))
    if (is.null(hint)) lines else bullets(lines, i = hint)
  }
  fail(message, character())
}

# What the reader found the text to be, when it is a week written another
# way: a layout that reads it, the default forms, or a week number missing
# its leading zero.
near_miss_line <- function(read, template, layout) {
  if (read$hint == 0L) return(NULL)
  week <- new_weeks(read$hint_week, template)
  switch(read$hint,
    sprintf("Without `format`, it reads as week %s.", format_week(week)),
    sprintf("With `format = %s`, it reads as week %s.", quote_value(read$hint_layout),
            format_week(week)),
    sprintf("Week numbers take two digits, as in %s.",
            quote_value(if (is.null(layout)) format_week(week) else format_week_layout(week, layout)))
  )
}
