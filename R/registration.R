# Every S3 method kivund registers, in one table: roxygen writes the
# NAMESPACE lines from it (@evalNamespace below) and the reference pages'
# aliases (@evalRd week_rd_aliases("<page>")), so the two cannot drift; a
# test holds the installed namespace against it.
#
# One implementation of each method serves the three week classes. Ops must
# be one and the same function for every class, so that R does not see two
# week vectors of different kinds as having incompatible methods.

week_methods <- data.frame(
  generic = c(
    "format", "as.character", "print", "mtfrm", "as.vector",
    "as.Date", "as.POSIXct", "as.POSIXlt",
    "[", "[[", "[<-", "[[<-", "length<-", "c", "rep", "unique", "as.list", "as.data.frame",
    "cut",
    "Ops", "Math", "diff",
    "Summary", "mean", "median", "quantile", "summary",
    "seq"
  ),
  fun = c(
    "format_week", "as_character_week", "print_week", "mtfrm_week", "as_vector_week",
    "as_date_week", "as_posixct_week", "as_posixlt_week",
    "subset_week", "subset2_week", "subassign_week", "subassign2_week", "length_assign_week",
    "combine_week", "rep_week", "unique_week", "as_list_week", "as_data_frame_week",
    "cut_week",
    "ops_week", "math_week", "diff_week",
    "summary_group_week", "mean_week", "median_week", "quantile_week", "summary_week",
    "seq_week"
  ),
  page = c(
    rep("week-labels", 3L), rep("week-sets", 2L),
    rep("week-parts", 3L),
    rep("week-vectors", 11L),
    rep("week-arithmetic", 3L),
    rep("week-summaries", 5L),
    "week-sequences"
  ),
  stringsAsFactors = FALSE
)

# Generics of suggested packages, registered when those packages load.
week_methods_delayed <- data.frame(
  generic = c("ggplot2::scale_type", "tidyr::full_seq",
              "tsibble::index_valid", "tsibble::interval_pull",
              "generics::union", "generics::intersect", "generics::setdiff"),
  fun = c("scale_type_week", "full_seq_week", "index_valid_week", "interval_pull_week",
          "union_week", "intersect_week", "setdiff_week"),
  stringsAsFactors = FALSE
)

# Methods of kivund's own classes for generics of ggplot2 and grid: the week
# axis guide as ggplot2 before 3.5 draws guides, the axis grob that picks
# its breaks when it is drawn, and week edges, which ask for a week scale.
class_methods_delayed <- data.frame(
  generic = c("ggplot2::guide_train", "ggplot2::guide_gengrob",
              "grid::makeContent", "grid::heightDetails", "grid::widthDetails",
              "ggplot2::scale_type"),
  class = c(rep("kivund_guide_axis", 2L), rep("kivund_axis_grob", 3L),
            "kivund_week_position"),
  fun = c("guide_train_week_axis", "guide_gengrob_week_axis",
          "make_content_week_axis", "height_details_week_axis", "width_details_week_axis",
          "scale_type_week"),
  stringsAsFactors = FALSE
)

# vctrs finds even its single-dispatch methods by the first class alone, so
# these are registered for the first class of every kind.
week_methods_vctrs <- data.frame(
  generic = c("vctrs::vec_ptype_abbr", "vctrs::vec_ptype_full"),
  fun = c("ptype_abbr_week", "ptype_full_week"),
  stringsAsFactors = FALSE
)

# The inputs the constructors take, and the converter (input.R) for each;
# constructor-methods.R binds every converter to each of the three
# constructors as methods `as_isoweek.<input>` and so on.
constructor_inputs <- c(
  Date = "weeks_from_date", POSIXct = "weeks_from_posixct", POSIXlt = "weeks_from_posixlt",
  character = "weeks_from_text", factor = "weeks_from_factor", numeric = "weeks_from_number",
  logical = "weeks_from_logical",
  kivund_isoweek = "weeks_from_weeks", kivund_epiweek = "weeks_from_weeks",
  kivund_yearweek = "weeks_from_weeks", default = "weeks_from_other"
)

week_namespace_lines <- function() {
  each_class <- function(methods, classes) {
    unlist(Map(function(generic, fun) {
      sprintf("S3method(%s,%s,%s)", namespace_name(generic), classes, fun)
    }, methods$generic, methods$fun), use.names = FALSE)
  }
  # vctrs' double dispatch: every pair of kinds, and each kind with text.
  pairs <- expand.grid(x = week_first_classes, y = week_first_classes, stringsAsFactors = FALSE)
  double <- function(generic, fun) {
    classes <- c(paste(pairs$x, pairs$y, sep = "."),
                 paste(week_first_classes, "character", sep = "."),
                 paste("character", week_first_classes, sep = "."))
    sprintf("S3method(%s,%s,%s)", generic, classes, fun)
  }
  constructors <- unlist(lapply(constructor_generics, function(generic) {
    sprintf("S3method(%s,%s)", generic, names(constructor_inputs))
  }))
  c(each_class(week_methods, week_classes),
    each_class(week_methods_delayed, week_classes),
    each_class(week_methods_vctrs, week_first_classes),
    sprintf("S3method(%s,%s,%s)", class_methods_delayed$generic, class_methods_delayed$class,
            class_methods_delayed$fun),
    double("vctrs::vec_ptype2", "ptype2_week"), double("vctrs::vec_cast", "cast_week"),
    sprintf("S3method(vctrs::vec_cast,double.%s,cast_week_to_number)", week_first_classes),
    constructors)
}

# The \alias{} lines of a reference page: every method it documents, for
# each week class.
week_rd_aliases <- function(page) {
  if (page == "week-constructors") {
    methods <- as.vector(outer(constructor_generics, names(constructor_inputs), paste, sep = "."))
  } else {
    generics <- week_methods$generic[week_methods$page == page]
    methods <- as.vector(t(outer(generics, week_classes, paste, sep = ".")))
  }
  sprintf("\\alias{%s}", methods)
}

# NAMESPACE quotes names that are not syntactic, such as "[<-".
namespace_name <- function(name) {
  if (grepl("::", name, fixed = TRUE) || make.names(name) == name) name
  else paste0("\"", name, "\"")
}

#' @evalNamespace week_namespace_lines()
NULL
