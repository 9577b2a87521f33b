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
  invisible(TRUE)
}

# Labels go through jsonlite's own method for text, with every option the
# caller gave (na, collapse, keep_vec_names...).
as_json_week <- function(x, ...) json_methods$asJSON(format_week(x), ...)
