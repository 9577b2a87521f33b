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
  hint <- near_miss_lines(read, value, x, template, layout, arg) %||%
    text_hint(value, x, template, arg)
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
# way: a layout that reads it (the reader tried it), the default forms, or
# a week number missing its leading zero. Text that readers take for a
# month comes with that reading first, unless a week layout given says the
# text holds weeks.
near_miss_lines <- function(read, value, x, template, layout, arg) {
  if (read$hint == 0L) return(NULL)
  week <- new_weeks(read$hint_week, template)
  hint_format <- sprintf("`format = %s`", quote_value(read$hint_layout))
  switch(read$hint,
    sprintf("Without `format`, it reads as week %s.", format_week(week)),
    {
      month <- if (is.null(layout)) month_line(value, x, arg)
      c(month, if (is.null(month)) {
        sprintf("With %s, it reads as week %s.", hint_format, format_week(week))
      } else {
        sprintf("If it is a week, %s reads it as week %s.", hint_format, format_week(week))
      })
    },
    c(sprintf("Week numbers take two digits, as in %s.", quote_value(
        if (is.null(layout)) format_week(week) else format_week_layout(week, layout))),
      sprintf("To keep one digit, %s reads week numbers of one digit or two.", hint_format))
  )
}

# "2024-03" is how ISO 8601 and `format(date, "%Y-%m")` write March 2024:
# text of a year and then a number from 1 to 12 is named as a month, unless
# other elements written the same way hold numbers above 12, which only
# weeks have. The call offered is run on the text first; NULL when it
# doesn't read it.
month_line <- function(value, x, arg) {
  pattern <- "^([0-9]{4})([-/.])([0-9]{1,2})$"
  parts <- regmatches(value, regexec(pattern, value))[[1]]
  if (!length(parts) || !as.integer(parts[[4]]) %in% 1:12) return(NULL)
  separator <- parts[[3]]
  alike <- head(x[!is.na(x)], 10000L)
  alike <- alike[!is.na(nchar(alike, allowNA = TRUE))]
  fields <- regmatches(alike, regexec(pattern, alike))
  numbers <- vapply(fields, function(f) if (length(f) && f[[3]] == separator) f[[4]] else "0", "")
  if (any(as.integer(numbers) > 12L)) return(NULL)
  # as.Date() finds "%Y-%m-%d" and "%Y/%m/%d" itself.
  call <- if (separator == ".") {
    sprintf("as.Date(paste0(%s, \".01\"), \"%%Y.%%m.%%d\")", arg)
  } else {
    sprintf("as.Date(paste0(%s, \"%s01\"))", arg, separator)
  }
  first_day <- tryCatch(eval(str2lang(call), stats::setNames(list(value), arg), baseenv()),
                        error = function(e) NA)
  if (is.na(first_day)) return(NULL)
  sprintf(paste("It looks like a month, %s %s. Months are not weeks; `%s` reads them as",
                "their first days."),
          month.name[[as.integer(parts[[4]])]], parts[[2]], call)
}

# What text that is neither a week nor a "YYYY-MM-DD" date may be, and the
# call that makes weeks of it: a date in another layout (read as dates,
# then weeks), a blank cell, a week number without its year, or a week
# index that data.table::fwrite() wrote for a week column. Each call is
# offered only where it reads `value`; NULL when none fits.
text_hint <- function(value, x, template, arg) {
  # Long text is no date or number; text that is not valid in its encoding
  # is none either, and would trip the patterns below.
  if (nchar(value, type = "bytes") > 100L || is.na(nchar(value, allowNA = TRUE))) return(NULL)
  text <- trimws(value)
  if (!nzchar(text)) {
    return(sprintf(paste("Blank cells are missing weeks: make them NA first, as in `%s`,",
                         "or read the file with `na = c(\"\", \"NA\")` (readr) or",
                         "`na.strings = c(\"\", \"NA\")` (read.csv())."),
                   constructor_call(template,
                                    sprintf("replace(%s, trimws(%s) == \"\", NA)", arg, arg))))
  }
  if (grepl("^[0-9]{1,2}$", text) && as.integer(text) %in% 1:53) {
    return(sprintf("A week number alone is no week: it needs its year, as in `%s`.",
                   make_call(template, "year", sprintf("as.integer(%s)", arg))))
  }
  if (grepl("^[0-9]{3,4}$", text) && as.integer(text) > 53L) {
    return(index_hint(template, sprintf("as.integer(%s)", arg), quote_value(value)))
  }
  date_hint(text, x, template, arg)
}

# Date layouts as.Date() reads, tried in turn on text that looks like a
# date; for day and month in either order the whole of `x` says which comes
# first, and both are offered when nothing does.
date_hint <- function(text, x, template, arg) {
  reads <- function(format) !is.na(as.Date(text, format, optional = TRUE))
  call <- function(format) {
    constructor_call(template, sprintf("as.Date(%s, %s)", arg, quote_value(format)))
  }
  offer <- function(format, what) {
    if (reads(format)) sprintf("It looks like %s: read the dates first, `%s`.", what, call(format))
  }
  # Year first, with a time of day or other separators.
  ymd <- regmatches(text, regexec("^[0-9]{4}([-/.])[0-9]{1,2}\\1[0-9]{1,2}([ T].*)?$", text))[[1]]
  if (length(ymd)) {
    what <- if (nzchar(ymd[[3]])) "a date and time" else "a date"
    return(offer(sprintf("%%Y%s%%m%s%%d", ymd[[2]], ymd[[2]]), what))
  }
  # Day and month first, in either order.
  pattern <- "^([0-9]{1,2})([-/.])([0-9]{1,2})\\2([0-9]{2}|[0-9]{4})([ T].*)?$"
  dm <- regmatches(text, regexec(pattern, text))[[1]]
  if (length(dm)) {
    sep <- dm[[3]]
    year <- if (nchar(dm[[5]]) == 4L) "%Y" else "%y"
    day_first <- paste0("%d", sep, "%m", sep, year)
    month_first <- paste0("%m", sep, "%d", sep, year)
    # The other dates written the same way: a first field above 12 is a
    # day, a second one above 12 too.
    alike <- head(x[!is.na(x)], 10000L)
    alike <- trimws(alike[!is.na(nchar(alike, allowNA = TRUE))])
    fields <- Filter(function(f) length(f) == 6L && f[[3]] == sep,
                     regmatches(alike, regexec(pattern, alike)))
    days_first <- any(as.integer(vapply(fields, `[[`, "", 2L)) > 12L)
    months_first <- any(as.integer(vapply(fields, `[[`, "", 4L)) > 12L)
    if (days_first != months_first) {
      return(if (days_first) offer(day_first, "a date, day first")
             else offer(month_first, "a date, month first"))
    }
    if (reads(day_first) && reads(month_first)) {
      return(sprintf(paste("It looks like a date: read the dates first, with `%s` if the day comes",
                           "first, or `%s` if the month does."),
                     call(day_first), call(month_first)))
    }
    return(offer(day_first, "a date, day first") %||% offer(month_first, "a date, month first"))
  }
  # Month names, in the session's language.
  if (grepl("[[:alpha:]]", text) && grepl("[0-9]{4}", text)) {
    for (format in c("%d %b %Y", "%b %d %Y", "%d-%b-%Y", "%b %d, %Y", "%d/%b/%Y", "%Y-%b-%d")) {
      hint <- offer(format, "a date")
      if (!is.null(hint)) return(hint)
    }
  }
  NULL
}

# Bare week indices: what data.table::fwrite() writes for a week column. The
# week of index i starts on day 7 * i + firstday - 4 after 1970-01-01.
index_hint <- function(template, indices, shown) {
  offset <- week_firstday(template) - 4L
  shift <- if (offset == 0L) "" else sprintf(" %s %d", if (offset > 0L) "+" else "-", abs(offset))
  first_day <- sprintf("as.Date(7 * %s%s, origin = \"1970-01-01\")", indices, shift)
  sprintf(paste("Numbers such as %s are what `data.table::fwrite()` writes for a week column:",
                "the week indices, without their kind. Read them back with `%s`, and write",
                "labels next time: `fwrite(transform(data, week = format(week)), file)`."),
          shown, constructor_call(template, first_day))
}

# The constructor of the kind of `template` called on `input`:
# "as_epiweek(input)", "as_yearweek(input, firstday = 3)".
constructor_call <- function(template, input) {
  row <- kind_row(template)
  if (week_kinds$type[[row]] == "yearweek") {
    sprintf("as_yearweek(%s, firstday = %d)", input, week_kinds$firstday[[row]])
  } else {
    sprintf("%s(%s)", week_kinds$generic[[row]], input)
  }
}

# The maker of the kind of `template` from a year and a week number.
make_call <- function(template, year, week) {
  row <- kind_row(template)
  if (week_kinds$type[[row]] == "yearweek") {
    sprintf("make_yearweek(%s, %s, firstday = %d)", year, week, week_kinds$firstday[[row]])
  } else {
    sprintf("make_%s(%s, %s)", week_kinds$type[[row]], year, week)
  }
}
