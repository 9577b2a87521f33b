#' Axis guide that labels the weeks that fit
#'
#' The axis guide of [scale_x_week()] and [scale_y_week()]. ggplot2 chooses
#' breaks before it knows how large the plot will be drawn; this guide
#' decides when the plot is drawn, on each panel, which of the scale's
#' breaks get a tick and a label: the densest regular step of them whose
#' labels fit side by side within the panel: every week, every 2nd, 4th or
#' 8th week, quarters, half years, then every year, 2nd, 5th, 10th... year
#' (see [week-scales] for how steps are counted). Limits given to the scale
#' as weeks are labelled at every step. No tick is left without its label, and no label
#' overlaps another or runs into the next panel.
#'
#' @param ... Passed to [ggplot2::guide_axis()]: `title`, `angle`,
#'   `position` and so on. `check.overlap` is not needed.
#' @return A ggplot2 guide.
#' @examplesIf requireNamespace("ggplot2", quietly = TRUE)
#' library(ggplot2)
#' counts <- data.frame(week = seq(as_epiweek("2020-W40"), by = 1, length.out = 30),
#'                      n = rpois(30, 20))
#' ggplot(counts, aes(week, n)) + geom_col() +
#'   scale_x_week(guide = guide_axis_week(angle = 90))
#' @export
guide_axis_week <- function(...) {
  guide <- ggplot2::guide_axis(...)
  # ggplot2 3.5 made guides ggproto objects; before, they are lists with S3
  # methods (guide_train.kivund_guide_axis below).
  if (inherits(guide, "ggproto")) return(week_axis_guide(guide))
  class(guide) <- c("kivund_guide_axis", class(guide))
  guide
}

week_axis_guide <- function(guide) {
  ggplot2::ggproto(NULL, guide,
    extract_params = function(self, scale, params, ...) {
      params <- ggplot2::ggproto_parent(guide, self)$extract_params(scale, params, ...)
      c(params, week_axis_helpers(scale))
    },
    draw = function(self, theme, position = NULL, direction = NULL, params = self$params) {
      parent <- ggplot2::ggproto_parent(guide, self)
      position <- position %||% params$position
      draw_key <- function(key) {
        params$key <- key
        parent$draw(theme, position, direction, params)
      }
      fitting_axis(params$key, params, draw_key, theme, position, params$angle)
    }
  )
}

# For ggplot2 before 3.5.
guide_train_week_axis <- function(guide, scale, aesthetic = NULL) {
  guide <- NextMethod()
  helpers <- week_axis_helpers(scale)
  guide[names(helpers)] <- helpers
  guide
}

guide_gengrob_week_axis <- function(guide, theme) {
  plain <- guide
  class(plain) <- setdiff(class(guide), "kivund_guide_axis")
  draw_key <- function(key) {
    plain$key <- key
    ggplot2::guide_gengrob(plain, theme)
  }
  fitting_axis(guide$key, guide, draw_key, theme, guide$position, guide$angle)
}

# What the guide keeps from the scale it was trained on: how to label a
# subset of the breaks, and which subsets to try. A scale of another kind
# (a secondary axis) has no subsets to offer; its axis is drawn as it is.
week_axis_helpers <- function(scale) {
  trans <- scale$scale$trans
  list(week_relabel = function(values) scale$get_labels(values),
       week_levels = if (is.function(trans$levels)) trans$levels,
       week_limits = scale$get_limits())
}

# The full axis, as a grob that picks its breaks when it is drawn.
fitting_axis <- function(key, helpers, draw_key, theme, position, angle) {
  full <- draw_key(key)
  major <- if (".type" %in% names(key)) key$.type %in% "major" else rep(TRUE, NROW(key))
  if (is.null(helpers$week_levels) || sum(major) < 2L || is.null(position)) return(full)
  vertical <- position %in% c("left", "right")
  aesthetic <- names(key)[!startsWith(names(key), ".")][[1L]]
  element <- ggplot2::calc_element(
    paste0("axis.text.", if (vertical) "y" else "x", ".", position), theme)
  if (!is.numeric(angle)) angle <- element$angle %||% 0
  values <- key$.value[major]
  # Breaks in the margins that ggplot2 adds around the data (a week before
  # the first bar, say) are not labelled.
  limits <- as.numeric(helpers$week_limits)
  within <- if (length(limits) == 2L && all(is.finite(limits))) {
    values >= min(limits) - 1e-9 & values <= max(limits) + 1e-9
  } else {
    rep(TRUE, length(values))
  }
  levels <- lapply(helpers$week_levels(values), function(keep) {
    all <- !major
    all[major] <- keep & within
    all
  })
  # The labels of a subset are made again: a label can depend on its
  # neighbours (the year written where it changes). A secondary axis labels
  # its own breaks only; its subsets keep their labels.
  relabel <- length(helpers$week_relabel(values[-1L])) == length(values) - 1L
  subset_key <- function(keep) {
    sub <- key[keep, , drop = FALSE]
    if (relabel) sub$.label[major[keep]] <- helpers$week_relabel(sub$.value[major[keep]])
    sub
  }
  grid::gTree(full = full, draw_key = draw_key, subset_key = subset_key, levels = levels,
              at = key[[aesthetic]], major = major, vertical = vertical,
              measure = label_extents(element, angle, vertical),
              children = grid::gList(full), cl = "kivund_axis_grob")
}

# Drawn: the first subset of breaks whose labels fit the panel, measured in
# the viewport the axis is drawn in, which spans its panel.
make_content_week_axis <- function(x) {
  length <- if (x$vertical) grid::convertHeight(grid::unit(1, "npc"), "in", valueOnly = TRUE)
            else grid::convertWidth(grid::unit(1, "npc"), "in", valueOnly = TRUE)
  keep <- fitting_breaks(x, length)
  # The length it was fitted to stays on the drawn grob, for a look at it.
  x$panel_length <- length
  grid::setChildren(x, grid::gList(x$draw_key(x$subset_key(keep))))
}

height_details_week_axis <- function(x) grid::grobHeight(x$full)
width_details_week_axis <- function(x) grid::grobWidth(x$full)

# The first subset of breaks whose labels fit: those whose labels would
# stick out of the panel (into the next panel's labels, or past the
# figure's edge) are left out, typically a break near an end of the axis,
# and the others must lie at least half an em apart.
fitting_breaks <- function(x, length) {
  at <- x$at * length
  # No subset fits whose labels, each at least as long as the shortest
  # label of the axis, cannot stand side by side in the panel; those are
  # not measured. (Labels too near an end to fit in the panel don't count:
  # they are left out.)
  shortest <- 0.9 * min(x$measure$extent(x$subset_key(x$major | !x$major)$.label[x$major]))
  for (keep in x$levels) {
    n <- sum(keep & x$major & at >= shortest / 2 & at <= length - shortest / 2)
    if (n > 1L && n * (shortest + x$measure$gap) - x$measure$gap > length) next
    keep <- inside_panel(x, keep, at, length)
    labelled <- keep & x$major
    if (!any(labelled)) next
    labels <- x$subset_key(keep)$.label[x$major[keep]]
    extent <- x$measure$extent(labels)
    order <- order(at[labelled])
    lo <- (at[labelled] - extent / 2)[order]
    hi <- (at[labelled] + extent / 2)[order]
    n <- length(lo)
    if (n < 2L || all(lo[-1L] - hi[-n] >= x$measure$gap)) return(keep)
  }
  # Too little room for any step: the break nearest the middle.
  candidates <- which(Reduce(`|`, x$levels) & x$major)
  keep <- !x$major
  keep[candidates[which.min(abs(at[candidates] - length / 2))]] <- TRUE
  keep
}

# `keep` without the breaks whose labels stick out of the panel. Labels are
# made again after each pass, since the first label of a subset can change
# (the year written under it).
inside_panel <- function(x, keep, at, length) {
  repeat {
    labelled <- which(keep & x$major)
    if (!length(labelled)) return(keep)
    labels <- x$subset_key(keep)$.label[x$major[keep]]
    half <- x$measure$extent(labels) / 2
    outside <- at[labelled] - half < 0 | at[labelled] + half > length
    if (!any(outside)) return(keep)
    keep[labelled[outside]] <- FALSE
  }
}

# The extent of labels along the axis, in inches, drawn as the theme draws
# them (font, size, line height, angle).
label_extents <- function(element, angle, vertical) {
  size <- element$size %||% 8.8
  gp <- grid::gpar(fontsize = size, fontfamily = element$family %||% "",
                   fontface = element$face %||% "plain", lineheight = element$lineheight %||% 0.9)
  # Each distinct label is measured once: an axis repeats them ("W14" in
  # every year) and tries several subsets.
  known <- new.env(parent = emptyenv())
  measure <- function(label) {
    if (is.na(label)) return(0)
    text <- grid::textGrob(label, rot = angle, gp = gp)
    if (vertical) grid::convertHeight(grid::grobHeight(text), "in", valueOnly = TRUE)
    else grid::convertWidth(grid::grobWidth(text), "in", valueOnly = TRUE)
  }
  extent <- function(labels) {
    labels <- as.character(labels)
    distinct <- unique(labels[!is.na(labels)])
    new <- distinct[!vapply(distinct, exists, TRUE, envir = known, inherits = FALSE)]
    for (label in new) assign(label, measure(label), envir = known)
    out <- numeric(length(labels))
    out[!is.na(labels)] <- vapply(labels[!is.na(labels)], get, 0, envir = known,
                                  inherits = FALSE, USE.NAMES = FALSE)
    out
  }
  list(extent = extent, gap = size / 2 / 72)
}
