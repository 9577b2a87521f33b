# What the engines' catalogues of week functions (R/backend-postgres.R,
# R/backend-duckdb.R, R/backend-mysql.R) share. A catalogue is a list of
# entries, one per function (per overload in PostgreSQL), in the order they
# depend on one another, each with
#   name    the function's name, qualified by the quoted schema
#   bare    its name alone
#   key     its name and argument types, as the engine's `existing` hook
#           reports the functions it finds
#   create  the statement that creates it
#   mark    the statement that marks it as kivund's, where `create` doesn't
#   drop    the statement that drops it

# The text that marks a function as kivund's, in the engine's catalogue (a
# COMMENT), with the version that created it: functions so marked are the
# only ones create_week_functions() replaces and drop_week_functions()
# drops.
week_function_mark <- "kivund week function"
week_function_comment <- function() {
  paste(week_function_mark, getNamespaceVersion("kivund")[[1L]])
}
is_marked <- function(comment) !is.na(comment) & startsWith(comment, week_function_mark)
# The comment as a string literal, for the statements that mark.
week_function_mark_sql <- function() literal(DBI::ANSI(), week_function_comment())

# The SQL functions of the kinds whose weeks start on a fixed weekday, with
# that weekday as SQL text: c(as_isoweek = "1", as_epiweek = "7").
fixed_starts <- function() {
  vapply(fixed_types, function(type) as.character(fixed_firstday(type)), "")
}

# The names firstday takes as text, with their numbers.
firstday_names <- function() {
  stats::setNames(rep(1:7, 2), c(weekday_names, weekday_abbreviations))
}

firstday_message <- weekday_rule("firstday")

# CASE arms from lower-cased text to day numbers: WHEN 'monday' THEN 1 ...
firstday_arms <- function(keys = firstday_names()) {
  paste(sprintf("WHEN '%s' THEN %d", names(keys), keys), collapse = " ")
}

# The season parts, each from a week start and the week number its seasons
# start at: what week_season_year() and week_of_season() give in R.
season_functions <- c(week_season_year = "season", week_of_season = "week")

# CASE arms from the text of a season's first week to its number, 1 to 52:
# WHEN '1' THEN 1 ... (and, with `decimals`, WHEN '1.0' THEN 1 ...).
season_start_arms <- function(decimals = FALSE) {
  keys <- stats::setNames(1:52, 1:52)
  if (decimals) keys <- c(keys, stats::setNames(1:52, paste0(1:52, ".0")))
  paste(sprintf("WHEN '%s' THEN %d", names(keys), keys), collapse = " ")
}
