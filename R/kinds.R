# The kinds of week, in one table keyed by a week vector's first class.
# Every function that needs to know something about a kind (its first
# weekday, its class tag, how to name it to users, which constructor makes
# it) reads this table. The class tags are a stored format: they never
# change.

weekday_names <- c("monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday")
weekday_abbreviations <- substr(weekday_names, 1, 3)

capitalise <- function(x) paste0(toupper(substring(x, 1, 1)), substring(x, 2))

# The classes every week vector inherits from one of; methods are registered
# for these three.
week_classes <- c("kivund_isoweek", "kivund_epiweek", "kivund_yearweek")

# The class-tag rule: ISO weeks and epi weeks carry one class; year-weeks
# carry the class of their weekday followed by "kivund_yearweek".
week_tag <- function(type, firstday) {
  if (type == "isoweek") return("kivund_isoweek")
  if (type == "epiweek") return("kivund_epiweek")
  c(paste0("kivund_yearweek_", weekday_names[firstday]), "kivund_yearweek")
}

week_kinds <- local({
  weekday <- capitalise(weekday_names)
  kinds <- data.frame(
    type = c("isoweek", "epiweek", rep("yearweek", 7L)),
    # ISO weeks start on Monday, epi weeks on Sunday, year-weeks on the day
    # asked for.
    firstday = c(1L, 7L, 1:7),
    # The generic that makes weeks of the type (and the SQL function of the
    # same name), and the type's name in week_sql(kind =).
    generic = c("as_isoweek", "as_epiweek", rep("as_yearweek", 7L)),
    sql_kind = c("iso", "epi", rep("year", 7L)),
    # "ISO weeks", "year-weeks starting on Wednesday": in messages and print().
    name = c("ISO weeks", "epi weeks", paste0("year-weeks starting on ", weekday)),
    # Column headers in tibbles: <isowk>, <yrwk:Wed>.
    abbr = c("isowk", "epiwk", paste0("yrwk:", substr(weekday, 1, 3))),
    # vctrs' full type name.
    full = c("isoweek", "epiweek", paste0("yearweek<", weekday, ">")),
    # The call that converts other weeks or dates to this kind.
    constructor = c("as_isoweek()", "as_epiweek()", sprintf("as_yearweek(firstday = %d)", 1:7)),
    # How to make these weeks from 202053-style numbers, and from text in
    # another layout.
    from_numbers = c("make_isoweek(x %/% 100, x %% 100)", "make_epiweek(x %/% 100, x %% 100)",
                     sprintf("make_yearweek(x %%/%% 100, x %%%% 100, firstday = %d)", 1:7)),
    from_layout = c("as_isoweek(x, format = \"%G%V\")", "as_epiweek(x, format = \"%G%V\")",
                    sprintf("as_yearweek(x, firstday = %d, format = \"%%G%%V\")", 1:7)),
    stringsAsFactors = FALSE
  )
  kinds$tag <- Map(week_tag, kinds$type, kinds$firstday)
  kinds$class <- vapply(kinds$tag, `[[`, "", 1L)
  rownames(kinds) <- kinds$class
  kinds
})

# The first class of every kind of week.
week_first_classes <- week_kinds$class

# The firstday of a type whose weeks all start on one weekday ("isoweek",
# "epiweek"), or NULL for year-weeks, which start on any.
fixed_firstday <- function(type) {
  days <- week_kinds$firstday[week_kinds$type == type]
  if (length(days) == 1L) days else NULL
}

# The types whose weeks start on a fixed weekday, named by their generic:
# c(as_isoweek = "isoweek", as_epiweek = "epiweek").
fixed_types <- local({
  fixed <- !week_kinds$type %in% week_kinds$type[duplicated(week_kinds$type)]
  stats::setNames(week_kinds$type[fixed], week_kinds$generic[fixed])
})

# The generics that make weeks, one per type.
constructor_generics <- unique(week_kinds$generic)

# The class that every week made by `generic` carries: its last class.
generic_class <- function(generic) {
  tag <- week_kinds$tag[[match(generic, week_kinds$generic)]]
  tag[[length(tag)]]
}

is_week <- function(x) inherits(x, week_classes)

# The row of the table that describes `x`'s kind, checked against the whole
# class tag so that a damaged tag is never taken for a kind.
kind_row <- function(x) {
  cls <- oldClass(x)
  row <- match(cls[1L], kind_classes)
  if (is.na(row) || !identical(cls, kind_tags[[row]])) {
    abort_kivund(sprintf("<%s> is not a kind of week kivund knows.", paste(cls, collapse = "/")),
                 "kivund_error_argument", arg = "x")
  }
  row
}

# The table's columns that every method reads, taken out of the data frame
# once: reading them from it would cost more than labelling a few weeks.
kind_classes <- week_kinds$class
kind_tags <- unname(week_kinds$tag)
kind_firstdays <- week_kinds$firstday

# The weekday that starts every week of `x`, 1 (Monday) to 7 (Sunday).
week_firstday <- function(x) kind_firstdays[[kind_row(x)]]

week_kind <- function(x) week_kinds$name[[kind_row(x)]]

week_kind_abbr <- function(x) week_kinds$abbr[[kind_row(x)]]

week_kind_full <- function(x) week_kinds$full[[kind_row(x)]]

week_constructor <- function(x) week_kinds$constructor[[kind_row(x)]]

same_kind <- function(x, y) identical(oldClass(x), oldClass(y))

# A zero-length week vector of a kind: the template that carries the kind
# through the R layer.
week_template <- function(type, firstday = fixed_firstday(type)) {
  structure(integer(), class = week_tag(type, firstday))
}

# Bare week indices dressed as weeks of the same kind as `template`.
new_weeks <- function(indices, template) {
  oldClass(indices) <- oldClass(template)
  indices
}

# The integer week indices of a week vector, checked before they go native.
week_indices <- function(x) {
  if (!is.integer(x)) {
    abort_kivund("A week vector must hold integer week indices.", "kivund_error_argument",
                 arg = "x")
  }
  x
}
