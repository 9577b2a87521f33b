# Every error kivund raises comes from abort_kivund(): a condition of class
# c(<subclass>, "kivund_error", "error", "condition") that carries the fields
# of its fault, so callers can catch it by class and read what went wrong.
# Messages follow the tidyverse's style: a first line that says what must
# hold or what can't be done ("`x` must ...", "Can't ..."), then bullets:
# "x" for the problem, "i" for the fix.
#
# The subclasses:
#   kivund_error_argument       an argument of the wrong type, length or value
#                               (field `arg`)
#   kivund_error_unreadable     text that is not a date or a week in the layout
#                               asked for (`position`, `value`)
#   kivund_error_no_such_week   a week the year lacks, such as week 00 or 54
#                               (`position`, `value`; also _unreadable when read
#                               from text)
#   kivund_error_out_of_range   a week too far from 1970 to be held
#                               (`position`, `value`)
#   kivund_error_mixed_kinds    weeks of two kinds, or a week and a Date, met
#                               where one kind is needed (`x_kind`, `y_kind`)
#   kivund_error_name_clash     a column of a data frame that a result would
#                               keep beside one of the same name it makes
#                               (`arg`, `name`; also _argument)
#   kivund_error_no_convention  dates and week numbers that no week convention
#                               fits (`unmatched`, `nearest`)
#   kivund_error_operation      an operation weeks don't have (`op`)
#   kivund_error_recycle        lengths that don't recycle (`lengths`)
#   kivund_error_no_midnight    a week whose first day the zone asked for
#                               skipped whole (`position`, `value`)
#   kivund_error_unsupported    a database connection kivund can't serve
#   kivund_error_not_ours       a database function of one of kivund's names
#                               that isn't kivund's (unmarked, or owned by
#                               another role), which it won't replace or drop
#                               (`functions`, `owners`)
#   kivund_error_unsafe_schema  a schema (a MariaDB database) that roles other
#                               than the caller's may create functions in
#                               (`schema`, `owner`, `creators`)
#   kivund_error_transaction    a database call made inside the caller's open
#                               transaction, which it would commit
#   kivund_error_incomplete     a database call that failed part-way and
#                               couldn't put back all it had changed
#                               (`parent`, `unrestored`, `left`,
#                               `definitions`)
#   kivund_error_internal       a fault of kivund itself

abort_kivund <- function(message, class, ..., call = user_call()) {
  cnd <- structure(
    list(message = paste(message, collapse = "\n"), call = call, ...),
    class = c(class, "kivund_error", "error", "condition")
  )
  stop(cnd)
}

# Bullets under the first line of a message: c(x = "problem", i = "fix").
bullets <- function(header, ...) {
  items <- list(...)
  if (!length(items)) return(header)
  marks <- names(items)
  if (is.null(marks)) marks <- rep("i", length(items))
  lines <- unlist(Map(function(mark, text) paste(mark, text), marks, items), use.names = FALSE)
  paste(c(header, lines), collapse = "\n")
}

# The call that users made into kivund: the outermost frame of a function of
# this namespace, so that a fault found three helpers deep is reported
# against `as_isoweek(x)` or `w * 2`, as typed.
user_call <- function() {
  ns <- topenv(environment(user_call))
  for (i in seq_len(sys.nframe())) {
    env <- environment(sys.function(i))
    if (!is.null(env) && identical(topenv(env), ns)) return(as_generic_call(sys.call(i), sys.frame(i)))
  }
  NULL
}

# A method's frame records its call under the method's name
# (`Ops.kivund_isoweek(w, 2)`, `seq.kivund_epiweek(w, x)`); users wrote the
# generic (`w * 2`, `seq(w, x)`). Arguments that R had already evaluated
# before dispatch arrive as values, which would print as whole vectors;
# those calls are shown without their arguments.
as_generic_call <- function(call, frame) {
  generic <- get0(".Generic", envir = frame, inherits = FALSE)
  if (!is.character(generic) || !is.call(call)) return(call)
  args <- as.list(call)[-1L]
  readable <- vapply(args, function(a) is.name(a) || is.call(a) ||
                       (is.atomic(a) && length(a) == 1L && is.null(attributes(a))), TRUE)
  if (!all(readable)) args <- list()
  as.call(c(as.name(generic[[1L]]), args))
}

# A fault that only a bug in kivund can reach.
abort_internal <- function(message) {
  abort_kivund(bullets(paste("kivund internal error:", message),
                       i = "Please report it with the code that raised it."),
               "kivund_error_internal")
}

# Quoted for messages: "\"2020-W54\"", NA as NA. Text longer than
# `quote_limit` characters is quoted by its start, so that a megabyte of
# text in a cell gives a message of a line: "\"99999...\"... (1000000
# characters)". Every message that shows a user's text shows it through
# this function (or short_text() where it is not quoted).
quote_value <- function(x) {
  if (!is.character(x)) return(format(x, digits = 15))
  vapply(x, function(s) {
    if (is.na(s)) return("NA")
    cut <- cut_text(s)
    quoted <- if (cut$escaped) paste0("\"", gsub("\"", "\\\"", cut$text, fixed = TRUE), "\"")
              else encodeString(cut$text, quote = "\"")
    paste0(quoted, cut$more)
  }, "", USE.NAMES = FALSE)
}

# A user's text as a message shows it unquoted (a name, a time zone): at
# most its first `quote_limit` characters.
short_text <- function(x) {
  vapply(x, function(s) {
    if (is.na(s)) return("NA")
    cut <- cut_text(s)
    paste0(cut$text, cut$more)
  }, "", USE.NAMES = FALSE)
}

quote_limit <- 40L

# A user's names (of arguments, roles...) as a part of one line: the first
# five, each by its start and between `quote`s, then how many more.
name_list <- function(names, quote = "") {
  shown <- paste0(quote, short_text(names[seq_len(min(5L, length(names)))]), quote)
  more <- if (length(names) > 5L) sprintf(" and %d more", length(names) - 5L) else ""
  paste0(paste(shown, collapse = ", "), more)
}

# The start of one string and what to say of the rest. Bytes that are not
# text in the string's encoding are escaped first ("\\xff"), as
# encodeString() writes them, so that the cut falls between characters.
cut_text <- function(s, limit = quote_limit) {
  n <- nchar(s, type = "chars", allowNA = TRUE)
  escaped <- is.na(n)
  if (escaped) {
    s <- encodeString(s)
    n <- nchar(s, type = "chars")
  }
  if (n <= limit) return(list(text = s, more = "", escaped = escaped))
  list(text = substr(s, 1L, limit), more = sprintf("... (%.0f characters)", n), escaped = escaped)
}

# "an ISO week vector", "a Date vector", "a number", "NULL": how an argument
# is named in messages.
describe_class <- function(x) {
  if (is.null(x)) return("NULL")
  if (is_week(x)) return(week_kind(x))
  if (inherits(x, "Date")) return("a Date")
  if (inherits(x, "POSIXt")) return("a date-time")
  if (is.factor(x)) return("a factor")
  if (!is.object(x)) {
    type <- switch(typeof(x), double = , integer = "a number", character = "text",
                   logical = "a logical vector", list = "a list", typeof(x))
    if (length(x) != 1L && type == "a number") type <- "numbers"
    return(type)
  }
  sprintf("an object of class <%s>", paste(class(x), collapse = "/"))
}
