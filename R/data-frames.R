# What every data-frame function of kivund (complete_season_weeks(),
# season_baseline(), rebin_weeks()) does with the table it is given: the
# columns users name, the rows numbered by their group, and the result in
# the class of the input. One place, so that the functions take columns and
# groups alike and tell groups apart alike.

check_data_frame <- function(data) {
  if (!is.data.frame(data)) {
    abort_argument(sprintf("`data` must be a data frame, not %s.", describe_class(data)), "data")
  }
  invisible(data)
}

# The position of the column a name gives (a string or a bare name, as
# substitute() gives the argument): exactly one column, so that a duplicated
# or empty name never picks one of two.
column_position <- function(expr, arg, data) {
  name <- if (is.character(expr) && length(expr) == 1L && !is.na(expr)) expr
          else if (is.name(expr)) as.character(expr)
          else abort_argument(sprintf("`%s` must name a column, as a string or a bare name.", arg), arg)
  at <- which(names(data) == name)
  if (length(at) != 1L) {
    abort_argument(
      sprintf("`%s` names %s: %s.", arg,
              if (length(at)) "a column that `data` has more than once"
              else "a column that `data` does not have",
              quote_value(name)),
      arg
    )
  }
  at
}

# The positions of the group columns: the groups of a dplyr grouped data
# frame, then the columns `...` names (`dots`, substitute(list(...))), less
# those in `taken` (the week column, the values).
group_positions <- function(dots, data, taken) {
  named <- vapply(as.list(dots)[-1L], column_position, 1L, arg = "...", data = data)
  groups <- attr(data, "groups", exact = TRUE)
  grouped <- if (inherits(data, "grouped_df") && is.data.frame(groups)) {
    vapply(setdiff(names(groups), ".rows"), column_position, 1L, arg = "...", data = data)
  }
  setdiff(union(grouped, named), taken)
}

# The column at `at`, which must hold weeks; `fix` says how to get them.
week_column <- function(data, at, arg = "week",
                        fix = "Make weeks with `as_isoweek()`, `make_epiweek()` and the like first.") {
  weeks <- .subset2(data, at)
  if (!is_week(weeks)) {
    abort_argument(bullets(sprintf("`%s` must name a column of weeks, not of %s.", arg, describe_class(weeks)),
                           i = fix),
                   arg)
  }
  weeks
}

# The column at `at`, which must hold plain numbers (or only NA).
number_column <- function(data, at, arg, what = "numbers") {
  values <- .subset2(data, at)
  if (!(is.numeric(values) || is_missing_values(values)) || is.object(values)) {
    abort_argument(sprintf("`%s` must name a column of %s, not of %s.", arg, what, describe_class(values)),
                   arg)
  }
  values
}

# Rows numbered by their group: list(id, first_row), `id` each row's group,
# groups numbered 1..G in the order of their values (column by column, as
# order() sorts them, NA last), and `first_row` each group's first row.
# Groups are told apart by every value of every column at once, as match()
# tells values apart (so one text in two encodings is one group, NA is a
# group, 0 and -0 are one, NA and NaN two), whatever the values and the
# columns' names.
number_groups <- function(columns, n) {
  if (n == 0L) return(list(id = integer(), first_row = integer()))
  if (!length(columns)) return(list(id = rep.int(1L, n), first_row = 1L))
  parts <- do.call(c, unname(Map(group_parts, columns, names(columns) %||% rep("", length(columns)))))
  if (!length(parts)) return(list(id = rep.int(1L, n), first_row = 1L))
  keys <- Map(group_key, parts, names(parts))
  found <- native_group_ids(unname(keys))
  if (any(vapply(keys, is.character, TRUE))) found <- merge_encodings(found, keys)
  first_row <- found$rows
  sorted <- order_groups(lapply(parts, take_rows, first_row), lapply(keys, `[`, first_row))
  if (!is.unsorted(sorted)) return(list(id = found$code, first_row = first_row))
  rank <- integer(length(sorted))
  rank[sorted] <- seq_along(sorted)
  list(id = rank[found$code], first_row = first_row[sorted])
}

# A group column as the vectors it groups by, named after it: a data-frame
# or matrix column by each of its columns. A plain list column is refused:
# its elements have neither an order nor one way to be equal.
group_parts <- function(column, name) {
  if (is.data.frame(column)) {
    return(do.call(c, unname(lapply(unclass(column), group_parts, name))))
  }
  if (length(dim(column)) == 2L) {
    return(group_parts(as.data.frame(column, stringsAsFactors = FALSE), name))
  }
  if (is.list(column) && !is.object(column)) abort_ungroupable(column, name)
  stats::setNames(list(column), name)
}

# The values of a group part as the native grouping compares them: as
# stored for plain vectors and for the classes whose values are what they
# store (factors by their codes, dates, date-times, durations, weeks,
# seasons), date-times as POSIXlt by their instants, and any other class
# (64-bit integers, versions, records) as match() compares it: mtfrm(), or,
# where an older R's mtfrm() gives the object back, its text.
group_key <- function(column, name) {
  x <- if (inherits(column, "AsIs")) unclass_asis(column) else column
  if (inherits(x, "POSIXlt")) return(as.double(as.POSIXct(x)))
  if (is.object(x) && !(is.factor(x) || inherits(x, c("Date", "POSIXct", "difftime")) || is_week(x) ||
                        is_season(x))) {
    x <- tryCatch(mtfrm(x), error = function(e) NULL)
    if (is.object(x) || is.list(x)) x <- tryCatch(as.character(column), error = function(e) NULL)
  }
  if (typeof(x) == "raw") x <- as.integer(x)
  if (!typeof(x) %in% c("logical", "integer", "double", "character") || length(x) != length(column)) {
    abort_ungroupable(column, name)
  }
  x
}

abort_ungroupable <- function(column, name) {
  abort_argument(
    bullets(sprintf("Can't group by the column %s, of %s.", quote_value(name), describe_class(column)),
            i = "Group by columns of text, numbers, logical values, factors, dates or weeks."),
    "..."
  )
}

unclass_asis <- function(x) {
  class(x) <- setdiff(oldClass(x), "AsIs")
  x
}

# The native grouping tells text apart as stored: one text in two encodings
# (a UTF-8 and a latin1 "é") makes two groups. Their first values, with
# their text in UTF-8, are grouped again, and groups found alike merged.
merge_encodings <- function(found, keys) {
  firsts <- lapply(keys, function(key) {
    value <- key[found$rows]
    if (is.character(value)) enc2utf8(value) else value
  })
  merged <- native_group_ids(unname(firsts))
  if (length(merged$rows) == length(found$rows)) return(found)
  list(code = merged$code[found$code], rows = found$rows[merged$rows])
}

# The order of the groups, by their first values: as order() sorts the
# columns (classes by their xtfrm()), or, for a class that can't be sorted,
# by the values compared.
order_groups <- function(values, keys) {
  sort_by <- function(columns) do.call(order, c(unname(columns), list(method = "radix")))
  tryCatch(sort_by(values), error = function(e) sort_by(keys))
}

# The group columns of a result, by name: the columns at `by_at`, at the
# rows `rows` (each result row's group's first row).
group_columns <- function(data, by_at, rows) {
  stats::setNames(lapply(.subset(data, by_at), take_rows, rows), names(data)[by_at])
}

# Rows of a column, of any shape a data frame holds.
take_rows <- function(column, rows) {
  if (is.data.frame(column) || length(dim(column)) == 2L) column[rows, , drop = FALSE] else column[rows]
}

# Refuses, before any work, a result that would hold two columns of one
# name: a column of `data` it keeps (the groups at `by_at`, and `others`,
# positions named by the argument that chose each, such as "week") named
# as a column the function makes (`made`, such as "mean" or
# "days_covered").
check_result_names <- function(data, by_at, others, made) {
  kept <- c(others, stats::setNames(by_at, rep("...", length(by_at))))
  kept_names <- names(data)[kept]
  clash <- which(kept_names %in% made)
  if (!length(clash)) return(invisible(data))
  name <- kept_names[[clash[[1L]]]]
  arg <- names(kept)[[clash[[1L]]]]
  abort_kivund(
    bullets(sprintf("Can't keep the column %s of `data`: the result makes a column of that name.",
                    quote_value(name)),
            i = sprintf("The result's own columns are %s.", paste(quote_value(made), collapse = ", ")),
            i = "Rename the column of `data` first."),
    c("kivund_error_name_clash", "kivund_error_argument"), arg = arg, name = name
  )
}

# A new table (a named list of columns of one length, such as a summary of
# `data`) in the class `data` came in: a data.frame, a tibble, a dplyr
# grouped data frame (grouped again by its groups, which the table keeps),
# a data.table.
new_frame_like <- function(columns, data) {
  names <- names(columns)
  # check_result_names() has refused every name a result could hold twice.
  if (anyDuplicated(names)) abort_internal("a result with two columns of one name.")
  out <- structure(columns, row.names = .set_row_names(NROW(columns[[1L]])), class = "data.frame")
  if (inherits(data, "data.table") && requireNamespace("data.table", quietly = TRUE)) {
    return(data.table::setDT(out))
  }
  if (!inherits(data, "tbl_df")) return(out)
  class(out) <- c("tbl_df", "tbl", "data.frame")
  if (inherits(data, "grouped_df") && requireNamespace("dplyr", quietly = TRUE)) {
    return(dplyr::grouped_df(out, intersect(dplyr::group_vars(data), names),
                             drop = dplyr::group_by_drop_default(data)))
  }
  out
}

# `data` with other rows: its columns (`columns`, in its order, of another
# length) and everything else of `data`, its class and attributes; a dplyr
# grouped data frame grouped again, a data.table made anew (without the key
# and indices of its old rows, which the new rows may break), any other
# class dplyr knows rebuilt by its own dplyr_reconstruct() method.
frame_with_rows <- function(columns, data) {
  kept <- attributes(data)
  dropped <- c("names", "row.names", "groups", ".internal.selfref",
               if (inherits(data, "data.table")) c("sorted", "index"))
  kept <- kept[setdiff(names(kept), dropped)]
  out <- columns
  attributes(out) <- c(list(names = names(data), row.names = .set_row_names(NROW(columns[[1L]]))), kept)
  if (inherits(data, "data.table") && requireNamespace("data.table", quietly = TRUE)) {
    class(out) <- "data.frame"
    out <- data.table::setDT(out)
    # setattr(), not class<-, which would leave a copy data.table can't
    # add columns to by reference.
    data.table::setattr(out, "class", class(data))
    return(out)
  }
  known <- c("tbl_df", "tbl", "data.frame")
  if (!all(class(data) %in% known) && requireNamespace("dplyr", quietly = TRUE)) {
    class(out) <- intersect(class(data), known)
    return(dplyr::dplyr_reconstruct(out, data))
  }
  out
}
