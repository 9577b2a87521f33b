# What a week vector's class tag says: the kind of week, its first weekday,
# and how to name it to users. The tags themselves are a stored format.

weekday_names <- c("monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday")
weekday_abbreviations <- substr(weekday_names, 1, 3)

week_classes <- c("kivund_isoweek", "kivund_epiweek", "kivund_yearweek")

# The first class of every kind of week: the single ISO and epi classes and
# the seven weekday-specific year-week classes.
week_first_classes <- c("kivund_isoweek", "kivund_epiweek",
                        paste0("kivund_yearweek_", weekday_names))

is_week <- function(x) inherits(x, week_classes)

# The class tag of weeks of `type` ("kivund_isoweek", "kivund_epiweek" or
# "kivund_yearweek") starting on `firstday`, as the native grouping sets it.
week_tag <- function(type, firstday) {
  if (firstday == 1L && identical(type, "kivund_isoweek")) return("kivund_isoweek")
  if (firstday == 7L && identical(type, "kivund_epiweek")) return("kivund_epiweek")
  c(paste0("kivund_yearweek_", weekday_names[firstday]), "kivund_yearweek")
}

# Bare week indices dressed as weeks of the same kind as `template`.
new_weeks <- function(indices, template) {
  oldClass(indices) <- oldClass(template)
  indices
}

# The weekday that starts every week of `x`, 1 (Monday) to 7 (Sunday).
week_firstday <- function(x) {
  cls <- oldClass(x)
  if (identical(cls, "kivund_isoweek")) return(1L)
  if (identical(cls, "kivund_epiweek")) return(7L)
  firstday <- match(sub("^kivund_yearweek_", "", cls[1]), weekday_names)
  if (length(cls) != 2L || cls[2] != "kivund_yearweek" || is.na(firstday)) {
    stop(sprintf("<%s> is not a kind of week kivund knows.", paste(cls, collapse = "/")),
         call. = FALSE)
  }
  firstday
}

capitalise <- function(x) paste0(toupper(substring(x, 1, 1)), substring(x, 2))

# "ISO weeks", "epi weeks", "year-weeks starting on Wednesday".
week_kind <- function(x) {
  cls <- oldClass(x)
  if (identical(cls, "kivund_isoweek")) return("ISO weeks")
  if (identical(cls, "kivund_epiweek")) return("epi weeks")
  paste0("year-weeks starting on ", capitalise(weekday_names[week_firstday(x)]))
}

# Short names for column headers: <isowk>, <epiwk>, <yrwk:Wed>.
week_kind_abbr <- function(x) {
  cls <- oldClass(x)
  if (identical(cls, "kivund_isoweek")) return("isowk")
  if (identical(cls, "kivund_epiweek")) return("epiwk")
  paste0("yrwk:", capitalise(substr(weekday_names[week_firstday(x)], 1, 3)))
}

same_kind <- function(x, y) identical(oldClass(x), oldClass(y))

# The integer week indices of a week vector, checked before they go native.
week_indices <- function(x) {
  if (!is.integer(x)) stop("a week vector must hold integer week indices.", call. = FALSE)
  x
}

stop_mixed_kinds <- function(x, y, verb = "combine") {
  stop(sprintf("can't %s %s with %s: convert one kind to the other first.",
               verb, week_kind(x), describe_class(y)), call. = FALSE)
}
