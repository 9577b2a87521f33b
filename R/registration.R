# One implementation of each method serves the three week classes; this
# table registers it for each. roxygen writes the NAMESPACE lines from it.
# match(), %in% and factor() compare weeks through mtfrm(): as labels, so
# that weeks match week labels too and factor(w, levels = <weeks>) works.
# Ops must be one and the same function for every class, so that R does not
# see two week vectors of different kinds as having incompatible methods.

week_methods <- c(
  format = "format_week", as.character = "format_week", print = "print_week",
  as.Date = "as_date_week",
  "[" = "subset_week", "[[" = "subset2_week", "[<-" = "subassign_week",
  "[[<-" = "subassign2_week", "length<-" = "length_assign_week",
  c = "combine_week", rep = "rep_week", unique = "unique_week",
  as.list = "as_list_week", as.data.frame = "as_data_frame_week",
  Ops = "ops_week", Math = "math_week", Summary = "summary_group_week",
  diff = "diff_week", mean = "mean_week", median = "median_week",
  quantile = "quantile_week", summary = "summary_week", seq = "seq_week",
  cut = "cut_week", mtfrm = "mtfrm_week"
)

# Generics of suggested packages, registered when those load.
week_methods_delayed <- c(
  "ggplot2::scale_type" = "scale_type_week"
)

week_methods_vctrs <- c(
  "vctrs::vec_ptype_abbr" = "ptype_abbr_week", "vctrs::vec_ptype_full" = "ptype_full_week"
)

week_namespace_lines <- function() {
  single <- function(generics, fun) {
    unlist(lapply(names(generics), function(generic) {
      sprintf("S3method(%s,%s,%s)", backtick(generic), week_classes, generics[[generic]])
    }))
  }
  pairs <- expand.grid(x = week_first_classes, y = week_first_classes, stringsAsFactors = FALSE)
  double <- function(generic, fun) {
    classes <- c(paste(pairs$x, pairs$y, sep = "."),
                 paste(week_first_classes, "character", sep = "."),
                 paste("character", week_first_classes, sep = "."))
    sprintf("S3method(%s,%s,%s)", generic, classes, fun)
  }
  # vctrs finds even its single-dispatch methods by the first class alone.
  first_class <- function(generics) {
    unlist(lapply(names(generics), function(generic) {
      sprintf("S3method(%s,%s,%s)", generic, week_first_classes, generics[[generic]])
    }))
  }
  c(single(week_methods), single(week_methods_delayed), first_class(week_methods_vctrs),
    double("vctrs::vec_ptype2", "ptype2_week"), double("vctrs::vec_cast", "cast_week"))
}

backtick <- function(name) {
  if (make.names(name) == name && !grepl("::", name, fixed = TRUE)) name
  else if (grepl("::", name, fixed = TRUE)) name
  else paste0("\"", name, "\"")
}

#' @evalNamespace week_namespace_lines()
NULL
