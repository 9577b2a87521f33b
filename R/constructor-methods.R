#' @include registration.R input.R kinds.R
NULL

# The methods of as_isoweek(), as_epiweek() and as_yearweek(): each
# converter of input.R bound to each kind. `as_isoweek.Date`,
# `as_epiweek.POSIXct`, `as_yearweek.character` and the rest are made here,
# from the table `constructor_inputs`, and registered from the same table.

bind_to_kind <- function(generic, convert) {
  force(convert)
  type <- week_kinds$type[match(generic, week_kinds$generic)]
  if (!is.null(fixed_firstday(type))) {
    template <- week_template(type)
    return(function(x, ...) convert(x, template, ...))
  }
  function(x, firstday = 1L, ...) {
    convert(x, week_template(type, check_firstday(firstday)), ...)
  }
}

add_constructor_methods <- function(ns) {
  for (generic in constructor_generics) {
    for (input in names(constructor_inputs)) {
      convert <- get(constructor_inputs[[input]], envir = ns)
      assign(paste0(generic, ".", input), bind_to_kind(generic, convert), envir = ns)
    }
  }
}

# Package code runs in the namespace, so environment() is the namespace.
add_constructor_methods(environment())
