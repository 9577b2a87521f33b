# What a completed weekly table must be: every series (the combinations of
# the `by` columns present) has every week from `first` to `last` exactly
# once. Returns the problems found, none when the table is whole.
grid_problems <- function(data, week = "week", by = character(), first, last) {
  weeks <- data[[week]]
  first <- as_same_kind_week(first, weeks)
  last <- as_same_kind_week(last, weeks)
  span <- weeks[!is.na(weeks) & weeks >= first & weeks <= last]
  # Each value as text, NA apart from the text "NA".
  as_key <- function(column) ifelse(is.na(column), "\001NA", as.character(column))
  keys <- if (length(by)) do.call(paste, c(unname(lapply(data[by], as_key)), sep = "\r")) else rep("", nrow(data))
  inside <- !is.na(weeks) & weeks >= first & weeks <= last
  pairs <- paste(keys[inside], format(weeks[inside]), sep = "\r")
  problems <- character()
  if (anyDuplicated(pairs)) problems <- c(problems, paste("repeated:", pairs[duplicated(pairs)][1]))
  wanted <- as.vector(outer(unique(keys), format(seq(first, last, by = 1)), paste, sep = "\r"))
  missing <- setdiff(wanted, pairs)
  if (length(missing)) {
    problems <- c(problems, sprintf("missing %d, such as %s", length(missing), missing[1]))
  }
  problems
}

# A week, or its label read in the kind of `weeks`.
as_same_kind_week <- function(x, weeks) c(weeks[0], x)

# Weekly counts of the ISO seasons 2019/20 to 2021/22 (2020/21 has a week
# 53) in two regions, with the weeks without cases left out, as counts made
# from a linelist are.
regional_counts <- function() {
  weeks <- seq(make_season_isoweek(2019, 40), make_season_isoweek(2021, 39), by = 1)
  counts <- data.frame(
    week = rep(weeks, 2),
    region = rep(c("north", "south"), each = length(weeks)),
    cases = rep(c(5, 0, 3, 0, 0, 2, 7), length.out = 2 * length(weeks)),
    population = rep(c(1e5, 2e5), each = length(weeks))
  )
  counts[counts$cases > 0, ]
}

# A real weekly series (fixtures/dengue-puerto-rico-weekly.md): dengue cases
# in Puerto Rico by week of onset and by week of report, ISO 2007-W40 to
# 2010-W39, the seasons 2007/08 to 2009/10 (2009-W53 in the last), weeks
# without a case left out. `week_start` is the source's own date, the Monday.
dengue_weekly <- function() {
  dengue <- utils::read.csv(test_path("fixtures", "dengue-puerto-rico-weekly.csv"))
  week_start <- as.Date(dengue$week_start)
  data.frame(week_start = week_start, week = as_isoweek(week_start), dated_by = dengue$dated_by,
             cases = dengue$cases)
}

# The same series with every week of the span for each series, from the
# dates alone: each Monday's count, 0 where the series has no row, and its
# ISO year and week as strftime's %G and %V give them.
dengue_weekly_reference <- function(dengue) {
  mondays <- seq(min(dengue$week_start), max(dengue$week_start), by = 7)
  ref <- expand.grid(week_start = mondays, dated_by = sort(unique(dengue$dated_by)),
                     stringsAsFactors = FALSE)
  ref$cases <- dengue$cases[match(paste(ref$week_start, ref$dated_by),
                                  paste(dengue$week_start, dengue$dated_by))]
  ref$cases[is.na(ref$cases)] <- 0L
  ref$year <- as.integer(strftime(ref$week_start, "%G"))
  ref$number <- as.integer(strftime(ref$week_start, "%V"))
  ref
}
