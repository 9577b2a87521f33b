#' Weeks in files and JSON
#'
#' A week leaves R as its label, `"2020-W53"`, and comes back through the
#' constructor of its kind, as the same week. Labels say which week they
#' are only together with the kind: keep the kind in the file's name, its
#' documentation or a column header, and read the column back with
#' [as_isoweek()], [as_epiweek()] or [as_yearweek()] as it was written.
#'
#' @section CSV files:
#' `write.csv()` and `readr::write_csv()` write the labels, which the
#' constructors read back. `data.table::fwrite()` writes the bare week
#' indices instead, since it has no way for other packages to say how their
#' classes are written: turn the weeks into labels first, and read them back
#' with the constructor of their kind:
#'
#' ```
#' data.table::fwrite(transform(counts, week = format(week)), path)
#' back <- data.table::fread(path)
#' back$week <- as_epiweek(back$week)
#' ```
#'
#' Feeds that want another layout, such as `"202053"`, get it from
#' `format(week, format = "%G%V")` and give it back to the constructor with
#' the same `format` ([week-labels]).
#'
#' @section JSON:
#' With jsonlite loaded, `jsonlite::toJSON()` writes weeks as their labels,
#' alone or in data frames and tibbles; so do the Shiny outputs, plumber
#' APIs and htmlwidgets (`DT::datatable()`) that write their data with it.
#' JSON read back gives text: the constructor turns it into weeks again.
#' Seasons ([week_season()]) are written as their names, `"2026/27"`.
#'
#' @seealso [week-tidyverse] for weeks in data frames, tibbles and
#'   data.tables.
#' @examples
#' counts <- data.frame(week = as_epiweek(c("2020-W53", "2021-W01")), cases = c(12L, 7L))
#' path <- tempfile(fileext = ".csv")
#' write.csv(counts, path, row.names = FALSE)
#' back <- read.csv(path)
#' back$week <- as_epiweek(back$week)
#' identical(back, counts)
#' @examplesIf requireNamespace("jsonlite", quietly = TRUE)
#' json <- jsonlite::toJSON(counts)
#' json
#' as_epiweek(jsonlite::fromJSON(json)$week)
#' @name week-files
NULL

# jsonlite writes every value through asJSON(), an S4 generic: weeks get a
# method there that writes their labels, so that toJSON() of weeks, and of
# the data frames and tibbles that hold them, writes "2021-W01" where it
# would otherwise fail. Shiny, plumber and htmlwidgets such as DT send their
# data through the same generic.
#
# jsonlite is only suggested: the methods are set when it loads, or at once
# when it is already loaded as kivund loads. kivund's namespace is sealed by
# then, so the class and method tables go into an environment of their own.

json_methods <- new.env()

register_json_methods_when_loaded <- function() {
  setHook(packageEvent("jsonlite", "onLoad"), function(...) register_json_methods())
  if (isNamespaceLoaded("jsonlite")) register_json_methods()
}

register_json_methods <- function() {
  generic <- methods::getGeneric("asJSON", mustFind = FALSE, package = "jsonlite")
  if (is.null(generic)) return(invisible(FALSE))
  json_methods$asJSON <- generic
  # S4 dispatch on an S3 object looks for its first class: one method for
  # each first class of week.
  for (cls in week_first_classes) {
    methods::setOldClass(cls, where = json_methods)
    methods::setMethod(generic, cls, as_json_week, where = json_methods)
  }
  # Seasons are written as their names, as a factor of seasons was.
  methods::setOldClass("kivund_season", where = json_methods)
  methods::setMethod(generic, "kivund_season", as_json_season, where = json_methods)
  invisible(TRUE)
}

as_json_season <- function(x, ...) json_methods$asJSON(as.character(x), ...)

# Labels go through jsonlite's own method for text, with every option the
# caller gave (na, collapse, keep_vec_names...).
as_json_week <- function(x, ...) json_methods$asJSON(format_week(x), ...)
