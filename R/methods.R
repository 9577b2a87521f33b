# S3 methods of week vectors. Every method is registered for the three
# classes that carry them: "kivund_isoweek", "kivund_epiweek" and
# "kivund_yearweek" (the general class of every year-week pair).

as.Date.kivund_isoweek <- function(x, ...) {
  keep_names(.Call(C_as_date_from_isoweek, week_indices(x)), x)
}

as.Date.kivund_epiweek <- function(x, ...) {
  keep_names(.Call(C_as_date_from_epiweek, week_indices(x)), x)
}

as.Date.kivund_yearweek <- function(x, ...) {
  keep_names(.Call(C_as_date_from_yearweek, week_indices(x), week_firstday(x)), x)
}

# "YYYY-Www": the year of each week's fourth day, and the week's rank among
# the weeks whose fourth day falls in that year.
format_week <- function(x, ...) {
  fourth <- as.POSIXlt(as.Date(x) + 3L, tz = "UTC")
  labels <- sprintf("%04d-W%02d", fourth$year + 1900L, fourth$yday %/% 7L + 1L)
  labels[is.na(x)] <- NA_character_
  names(labels) <- names(x)
  labels
}

print_week <- function(x, ...) {
  cat(sprintf("<%s: %d>\n", week_kind(x), length(x)))
  if (length(x) > 0L) print(format(x), quote = FALSE, ...)
  invisible(x)
}

# A value assigned into, or combined with, a week vector must be of the same
# kind; all-NA values are accepted as missing weeks.
same_kind_indices <- function(value, x) {
  if (identical(oldClass(value), oldClass(x))) return(unclass(value))
  if (is.logical(value) && !is.object(value) && all(is.na(value))) {
    return(rep(NA_integer_, length(value)))
  }
  what <- if (is_week(value)) week_kind(value) else describe_class(value)
  stop(sprintf("can't combine %s with %s: convert one kind to the other first.",
               week_kind(x), what), call. = FALSE)
}

restore_class <- function(indices, x) {
  class(indices) <- oldClass(x)
  indices
}

subset_week <- function(x, ...) restore_class(NextMethod(), x)

subset2_week <- function(x, ...) restore_class(NextMethod(), x)

subassign_week <- function(x, ..., value) {
  indices <- unclass(x)
  indices[...] <- same_kind_indices(value, x)
  restore_class(indices, x)
}

subassign2_week <- function(x, ..., value) {
  indices <- unclass(x)
  indices[[...]] <- same_kind_indices(value, x)
  restore_class(indices, x)
}

combine_week <- function(...) {
  parts <- list(...)
  first <- parts[[1]]
  indices <- lapply(parts, same_kind_indices, x = first)
  restore_class(do.call(c, indices), first)
}

rep_week <- function(x, ...) restore_class(rep(unclass(x), ...), x)

unique_week <- function(x, incomparables = FALSE, ...) {
  restore_class(unique(unclass(x), incomparables = incomparables, ...), x)
}

as_data_frame_week <- function(x, ...) as.data.frame.vector(x, ...)

for (cls in c("kivund_isoweek", "kivund_epiweek", "kivund_yearweek")) {
  assign(paste0("format.", cls), format_week)
  assign(paste0("as.character.", cls), format_week)
  assign(paste0("print.", cls), print_week)
  assign(paste0("[.", cls), subset_week)
  assign(paste0("[[.", cls), subset2_week)
  assign(paste0("[<-.", cls), subassign_week)
  assign(paste0("[[<-.", cls), subassign2_week)
  assign(paste0("c.", cls), combine_week)
  assign(paste0("rep.", cls), rep_week)
  assign(paste0("unique.", cls), unique_week)
  assign(paste0("as.data.frame.", cls), as_data_frame_week)
}
rm(cls)
