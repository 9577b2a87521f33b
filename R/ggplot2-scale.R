# The week scales as ggplot2 scale classes, made as ggplot2 makes its date
# scale: a class of its own built with continuous_scale(super = ), whose
# methods override those of ggplot2's continuous scales where weeks differ.
#
#   ScaleContinuousWeek         x and y: a week axis
#   ScaleContinuousSeason       x and y: a season axis (ggplot2-seasons.R),
#                               a ScaleContinuousWeek that places weeks at
#                               their slots in the season
#   ScaleContinuousWeekPalette  colour, fill, size, alpha: weeks through a
#                               palette, with a legend of weeks
#
# What a scale learns while a plot is built (the kind of its weeks; a
# season axis's layout) is kept in fields of the scale object. ggplot2
# clones a plot's scales at the start of every build and works on the
# clones, so what one build learns never reaches the scale the user made,
# nor another plot that shares it. The transformation (ggplot2-positions.R)
# holds no state: the scale makes a new one from its fields when they
# change.
#
# ggplot2 is suggested, not imported: the classes are made from the ggplot2
# of the session the first time a scale asks for them, and kept.

ggproto_classes <- new.env(parent = emptyenv())

ggproto_class <- function(name) {
  if (is.null(ggproto_classes[[name]])) {
    make <- switch(name,
                   ScaleContinuousWeek = week_scale_class,
                   ScaleContinuousSeason = season_scale_class,
                   ScaleContinuousWeekPalette = week_palette_scale_class,
                   GuideAxisWeek = guide_axis_week_class)
    assign(name, make(), envir = ggproto_classes)
  }
  ggproto_classes[[name]]
}

# Fields and methods of every week scale.
week_scale_members <- function() {
  list(
    # The kind of week shown, a zero-length week vector; NULL until the
    # scale meets weeks, unless given (`kind`, or weeks as `limits` or
    # `breaks`, named in `week_kind_from`).
    week_kind = NULL,
    week_kind_from = NULL,
    # The call that made the scale, for messages.
    week_call = NULL,
    # `every` or `n.breaks` (ggplot2's own field is left NULL: the
    # transformation's breaks take `n` as the guide asks for fewer), and how
    # label steps are counted ("cycle" or "even").
    week_every = NULL,
    week_n_breaks = NULL,
    week_anchor = "cycle",
    # Limits as the user gave them: those given as weeks are always breaks.
    week_limits = NULL,
    # The transformation, made from the fields above.
    week_transformation = NULL,

    get_transformation = function(self) self$week_transformation,

    transform = function(self, x) {
      if (is.null(self$week_kind)) {
        kind <- kind_of_input(x)
        if (!is.null(kind)) {
          self$week_kind <- kind
          self$renew_transformation()
        }
      }
      self$get_transformation()$transform(x)
    },

    renew_transformation = function(self) {
      self$week_transformation <- self$make_transformation()
      set_transformation_field(self)
    },

    make_transformation = function(self) {
      axis_transformation(self$week_kind, self$week_call, self$week_kind_from,
                          place = self$placer(), inverse = self$inverse(),
                          breaks = self$default_breaks())
    },

    # Functions of the scale's fields as they are now: weeks to positions,
    # positions back to weeks, and the calendar that steps are counted on.
    placer = function(self) function(weeks) as.numeric(unclass_names(unclass(weeks))),
    inverse = function(self) {
      template <- self$week_kind %||% week_template("isoweek")
      function(x) positions_as_weeks(x, template)
    },
    calendar = function(self) week_calendar(self$week_kind %||% week_template("isoweek")),

    step_plan = function(self) step_plan(self$week_every, self$week_anchor),

    forced_breaks = function(self) {
      if (is.null(self$week_kind)) return(numeric())
      forced_break_weeks(self$week_limits, self$week_kind)
    },

    # The breaks of the transformation (ggplot2-breaks.R).
    default_breaks = function(self) {
      week_breaks(self$week_kind, self$step_plan(), self$calendar(), self$forced_breaks(),
                  extent = self$label_extent(), every = self$week_every,
                  n.breaks = self$week_n_breaks)
    },

    # How far the labels of positions reach along an axis, from which its
    # grid of breaks is found; a legend has no grid.
    label_extent = function(self) NULL
  )
}

# Fields and methods of week axes, which extend those of `parent`.
week_axis_members <- function(parent) {
  list(
    label_extent = function(self) {
      labels <- self$labels
      inverse <- self$inverse()
      angle <- guide_angle(self$guide)
      function(at) label_inches(labels(inverse(at)), angle)
    },

    # Default breaks are not put in the margins that ggplot2 adds around
    # the limits (a week past the last bar is not labelled), but they are
    # put across a range that coord_cartesian(xlim = ) widens.
    get_breaks = function(self, limits = self$get_limits()) {
      if (is_waived(self$breaks) && !self$is_empty()) {
        limits <- shown_range(limits, self$get_limits(), self$expand)
      }
      ggplot2::ggproto_parent(parent, self)$get_breaks(limits)
    },

    get_breaks_minor = function(self, n = 2, b = self$break_positions(), limits = self$get_limits()) {
      if (!is_waived(self$minor_breaks) || self$is_empty()) {
        return(ggplot2::ggproto_parent(parent, self)$get_breaks_minor(n, b, limits))
      }
      week_minor_breaks(b, limits, self$step_plan(), self$calendar())
    }
  )
}

week_scale_class <- function() {
  parent <- ggplot2::ScaleContinuousPosition
  members <- week_scale_members()
  axis <- week_axis_members(parent)
  members[names(axis)] <- axis
  do.call(ggplot2::ggproto, c(list("ScaleContinuousWeek", parent), members))
}

week_palette_scale_class <- function() {
  parent <- ggplot2::ScaleContinuous
  do.call(ggplot2::ggproto, c(list("ScaleContinuousWeekPalette", parent),
                              week_scale_members()))
}

# A secondary axis (dup_axis(), sec_axis()) as ggplot2's continuous axes
# take it, made an AxisSecondaryWeek. ggplot2 finds a secondary axis's
# breaks on a scale of its own, over the whole range of the panel, and
# maps them back onto the week axis as numbers it interpolates between
# positions that the week scale's transformation gave it, which it reads
# back through that transformation. So the axis's default breaks are those
# of the week axis where the week axis shows them (not in the margins, as
# shown_range() says), found afresh for each panel; and while ggplot2 maps
# them back, the transformation takes plain numbers as the positions they
# are (at any other time they are refused, as numbers from users).
set_secondary_axis <- function(scale, sec.axis) {
  if (is_waived(sec.axis)) return(scale)
  if (inherits(sec.axis, "formula")) sec.axis <- ggplot2::sec_axis(sec.axis)
  if (!inherits(sec.axis, "AxisSecondary")) {
    abort_argument(sprintf("`sec.axis` must be made by `sec_axis()` or `dup_axis()`, not %s.",
                           describe_class(sec.axis)), "sec.axis")
  }
  given <- sec.axis$breaks
  scale$secondary.axis <- ggplot2::ggproto("AxisSecondaryWeek", sec.axis,
    break_info = function(self, range, scale) {
      breaks <- if (inherits(given, "derived")) scale$breaks else given
      if (is_waived(breaks)) {
        shown <- shown_range(range, scale$get_limits(), scale$expand)
        breaks <- shown_breaks(scale$get_transformation(), shown)
      }
      self$breaks <- breaks
      interpolating <- positions_as_numbers$on
      positions_as_numbers$on <- TRUE
      on.exit(positions_as_numbers$on <- interpolating)
      ggplot2::ggproto_parent(sec.axis, self)$break_info(range, scale)
    }
  )
  scale
}

# The default breaks of `transformation` that stand within `shown`.
shown_breaks <- function(transformation, shown) {
  function(x) {
    breaks <- transformation$breaks(x)
    at <- transformation$transform(breaks)
    keep <- at >= shown[1] - 1e-9 & at <= shown[2] + 1e-9
    kept <- as_positions(as.numeric(at)[keep], attr(breaks, "template"))
    numbers <- attr(breaks, "season_week")
    if (!is.null(numbers)) attr(kept, "season_week") <- numbers[keep]
    kept
  }
}

positions_as_numbers <- new.env(parent = emptyenv())
positions_as_numbers$on <- FALSE

# The angle that an axis guide given to a scale turns its labels by
# (guide_axis(angle = )), or 0. ggplot2 3.5 made guides ggproto objects
# with their arguments in `params`; before, they are lists.
guide_angle <- function(guide) {
  angle <- if (inherits(guide, "ggproto")) guide$params$angle else if (is.list(guide)) guide$angle
  if (is.numeric(angle) && length(angle) == 1L && !is.na(angle)) angle else 0
}

# The part of the panel's range `range` whose default breaks are shown: the
# scale's limits, widened to what coord_cartesian(xlim = ) shows but for the
# margins ggplot2 adds around it (`expand`, a twentieth of the range on
# each side by default).
shown_range <- function(range, limits, expand) {
  range <- sort(as.numeric(range))
  limits <- sort(as.numeric(limits))
  if (length(range) != 2L || length(limits) != 2L || !all(is.finite(c(range, limits)))) {
    return(range)
  }
  margins <- if (is_waived(expand) || !length(expand)) c(0.05, 0, 0.05, 0)
             else rep_len(as.numeric(expand), 4L)
  inner <- (diff(range) - margins[2] - margins[4]) / (1 + margins[1] + margins[3])
  base <- c(range[1] + margins[1] * inner + margins[2], range[2] - margins[3] * inner - margins[4])
  c(max(range[1], min(limits[1], base[1])), min(range[2], max(limits[2], base[2])))
}

# ggplot2 before 3.5 has no get_transformation(): it reads a scale's
# transformation from the scale's field `trans`, and a position guide is
# trained on a view of the scale that keeps the scale in its field `scale`.
# Neither field is documented; they are set and read here only, and only
# for those versions of ggplot2.
transformation_fields <- function() !is.function(ggplot2::ScaleContinuous$get_transformation)

set_transformation_field <- function(scale) {
  if (transformation_fields()) scale$trans <- scale$week_transformation
  invisible(scale)
}

# The transformation of the scale a guide is trained on.
guide_scale_transformation <- function(scale) {
  if (!transformation_fields()) return(scale$get_transformation())
  if (inherits(scale, "ViewScale")) scale <- scale$scale
  scale$trans
}

# A scale of `class` made with ggplot2's continuous_scale(), with `fields`
# set, and its transformation made from them. ggplot2 reads limits given as
# positions through a transformation as it makes the scale: it is given one
# that takes positions as they are. ggplot2 3.5 renamed the argument
# `trans` to `transform`, and no longer needs a name for the scale.
new_week_scale <- function(class, args, fields) {
  formals <- formals(ggplot2::continuous_scale)
  if ("scale_name" %in% names(formals) && identical(formals$scale_name, quote(expr = ))) {
    args$scale_name <- "week"
  }
  positions <- axis_transformation(NULL, fields$week_call, NULL, place = identity,
                                   inverse = identity, breaks = function(limits, n = NULL) NULL)
  args[[if ("transform" %in% names(formals)) "transform" else "trans"]] <- positions
  args$super <- ggproto_class(class)
  scale <- do.call(ggplot2::continuous_scale, args)
  for (field in names(fields)) assign(field, fields[[field]], envir = scale)
  scale$renew_transformation()
  scale
}

# ggplot2's "use the default" value, waiver().
is_waived <- function(x) inherits(x, "waiver")
