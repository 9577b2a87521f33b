# Constructors of week vectors and what the class tag says about them.

# The native routines return bare tagged vectors; names are the R layer's to
# keep.
group_dates <- function(x, type, firstday) {
  weeks <- .Call(C_as_grouped_week_from_date, as_date_input(x), type, firstday)
  keep_names(weeks, x)
}

keep_names <- function(result, x) {
  nm <- names(x)
  if (!is.null(nm)) names(result) <- nm
  result
}

as_isoweek <- function(x) group_dates(x, "kivund_isoweek", 1L)

as_epiweek <- function(x) group_dates(x, "kivund_epiweek", 7L)

as_yearweek <- function(x, firstday = 1L) {
  firstday <- check_firstday(firstday)
  group_dates(x, "kivund_yearweek", firstday)
}

week_classes <- c("kivund_isoweek", "kivund_epiweek", "kivund_yearweek")

is_week <- function(x) inherits(x, week_classes)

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

week_kind <- function(x) {
  cls <- oldClass(x)
  if (identical(cls, "kivund_isoweek")) return("ISO weeks")
  if (identical(cls, "kivund_epiweek")) return("epi weeks")
  day <- weekday_names[week_firstday(x)]
  paste0("year-weeks starting on ", toupper(substring(day, 1, 1)), substring(day, 2))
}

# The integer week indices of a week vector, checked before they go native.
week_indices <- function(x) {
  if (!is.integer(x)) stop("a week vector must hold integer week indices.", call. = FALSE)
  x
}
