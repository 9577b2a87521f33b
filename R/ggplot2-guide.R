#' Axis guide that labels the weeks that fit
#'
#' The axis guide of [scale_x_week()] and [scale_y_week()]. ggplot2 chooses
#' breaks before it knows how large the plot will be drawn; this guide
#' decides when the plot is drawn, on each panel, which of the scale's
#' breaks get a tick and a label: the densest regular step of them whose
#' labels fit side by side within the panel: every break, every 2nd, 4th,
#' 8th or 16th week, quarters, half years, then every year, 2nd, 5th,
#' 10th... year, as far as those steps fall on the scale's breaks (see
#' [week-scales] for how steps are counted and how breaks are chosen).
#' Limits given to the scale as weeks are labelled at every step. No tick is
#' left without its label, and no label overlaps another or runs into the
#' next panel: a label that would stick out past the panel's edge (the
#' season's first week on a narrow season axis, say) is moved inward, its
#' tick kept in place.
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
  # methods (guide_train_week_axis() below).
  if (!inherits(guide, "ggproto")) {
    class(guide) <- c("kivund_guide_axis", class(guide))
    return(guide)
  }
  do.call(ggplot2::new_guide, c(guide$params[intersect(names(guide$params),
                                                       names(ggplot2::GuideAxis$params))],
                                list(available_aes = guide$available_aes,
                                     super = ggproto_class("GuideAxisWeek"))))
}

guide_axis_week_class <- function() {
  parent <- ggplot2::GuideAxis
  ggplot2::ggproto("GuideAxisWeek", parent,
    extract_params = function(self, scale, params, ...) {
      params <- ggplot2::ggproto_parent(parent, self)$extract_params(scale, params, ...)
      c(params, week_axis_helpers(scale))
    },
    draw = function(self, theme, position = NULL, direction = NULL, params = self$params) {
      parent <- ggplot2::ggproto_parent(parent, self)
      position <- position %||% params$position
      draw_key <- function(key, theme) {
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
  draw_key <- function(key, theme) {
    plain$key <- key
    ggplot2::guide_gengrob(plain, theme)
  }
  fitting_axis(guide$key, guide, draw_key, theme, guide$position, guide$angle)
}

# What the guide keeps from the scale it was trained on (or ggplot2's view
# of it, for a panel or a secondary axis): its breaks, how to label a
# subset of them, and which subsets to try, found with the scale's
# transformation. An axis of a scale that is no week scale is drawn as it
# is.
week_axis_helpers <- function(scale) {
  transformation <- guide_scale_transformation(scale)
  if (!identical(transformation$name, "week")) return(list())
  list(week_breaks = scale$get_breaks(),
       week_relabel = function(values) scale$get_labels(values),
       week_levels = function(values) break_levels(values, transformation))
}

# The full axis, as a grob that picks its breaks when it is drawn.
fitting_axis <- function(key, helpers, draw_key, theme, position, angle) {
  full <- draw_key(key, theme)
  if (is.null(helpers$week_levels) || is.null(position)) return(full)
  # The major breaks; the others are minor ticks (guide_axis(minor.ticks = TRUE)).
  major <- key$.value %in% helpers$week_breaks
  if (!any(major)) return(full)
  vertical <- position %in% c("left", "right")
  aesthetic <- names(key)[!startsWith(names(key), ".")][[1L]]
  text <- paste0("axis.text.", if (vertical) "y" else "x", ".", position)
  element <- ggplot2::calc_element(text, theme)
  # Labels at an angle are justified by it: they are not moved inward.
  level <- (!is.numeric(angle) || angle == 0) && (element$angle %||% 0) == 0
  if (!is.numeric(angle)) angle <- element$angle %||% 0
  values <- key$.value[major]
  levels <- lapply(helpers$week_levels(values), function(keep) {
    all <- !major
    all[major] <- keep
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
  # A label moved along the axis, its tick kept in place, is drawn on its
  # own, justified off the middle (`just`, 0 to 1, of its extent) by the
  # theme's element for the axis's labels.
  draw_moved <- function(key, just) {
    justified <- if (vertical) ggplot2::element_text(vjust = just)
                 else ggplot2::element_text(hjust = just)
    draw_key(key, theme + do.call(ggplot2::theme, stats::setNames(list(justified), text)))
  }
  grid::gTree(full = full, draw_key = function(key) draw_key(key, theme), draw_moved = draw_moved,
              subset_key = subset_key, levels = levels, at = key[[aesthetic]], major = major,
              vertical = vertical, movable = level,
              measure = label_extents(element, angle, vertical),
              children = grid::gList(full), cl = "kivund_axis_grob")
}

# Drawn: the first subset of breaks whose labels fit the panel, measured in
# the viewport the axis is drawn in, which spans its panel.
make_content_week_axis <- function(x) {
  length <- if (x$vertical) grid::convertHeight(grid::unit(1, "npc"), "in", valueOnly = TRUE)
            else grid::convertWidth(grid::unit(1, "npc"), "in", valueOnly = TRUE)
  fit <- fitting_breaks(x, length)
  # The length it was fitted to stays on the drawn grob, for a look at it.
  x$panel_length <- length
  rows <- which(fit$keep)
  moved <- abs(fit$shift[rows]) > 1e-9
  sub <- x$subset_key(fit$keep)
  children <- list()
  if (!all(moved)) children <- list(x$draw_key(sub[!moved, , drop = FALSE]))
  for (i in which(moved)) {
    just <- 0.5 - fit$shift[rows[i]] / fit$extent[rows[i]]
    children <- c(children, list(x$draw_moved(sub[i, , drop = FALSE], just)))
  }
  grid::setChildren(x, do.call(grid::gList, children))
}

height_details_week_axis <- function(x) grid::grobHeight(x$full)
width_details_week_axis <- function(x) grid::grobWidth(x$full)

# The first subset of breaks whose labels fit, and how far (in inches
# along the axis) each label is moved: a label that would stick out of the
# panel (into the next panel's labels, or past the figure's edge) is moved
# inward until it doesn't, so that it still covers its tick; labels must
# lie at least half an em apart.
fitting_breaks <- function(x, length) {
  at <- x$at * length
  # No subset fits whose labels, each at least as long as the shortest
  # label of the axis, cannot stand side by side in the panel; those are
  # not measured.
  shortest <- 0.9 * min(x$measure$extent(x$subset_key(x$major | !x$major)$.label[x$major]))
  for (keep in x$levels) {
    n <- sum(keep & x$major)
    if (n > 1L && n * (shortest + x$measure$gap) - x$measure$gap > length) next
    placed <- placed_labels(x, keep, at, length)
    if (!is.null(placed)) return(placed)
  }
  # Too little room for any step: the break nearest the middle.
  candidates <- which(Reduce(`|`, x$levels) & x$major)
  keep <- !x$major
  keep[candidates[which.min(abs(at[candidates] - length / 2))]] <- TRUE
  placed_labels(x, keep, at, length, crowded = TRUE)
}

# The labels of the subset `keep` where they are drawn, or NULL if they
# don't fit: `shift` and `extent` for each row of the key (0 where there is
# no label). Labels at an angle, which can't be moved, are left out where
# they stick out; labels are made again each time, since the first label of
# a subset can change (the year written under it).
placed_labels <- function(x, keep, at, length, crowded = FALSE) {
  shift <- extent <- numeric(length(keep))
  repeat {
    labelled <- which(keep & x$major)
    if (!length(labelled)) return(if (crowded) list(keep = keep, shift = shift, extent = extent))
    labels <- x$subset_key(keep)$.label[x$major[keep]]
    width <- x$measure$extent(labels)
    centre <- at[labelled]
    if (x$movable) {
      # A label longer than the panel stays on its tick.
      fits <- width <= length
      centre[fits] <- pmax(pmin(centre, length - width / 2), width / 2)[fits]
      break
    }
    outside <- centre - width / 2 < 0 | centre + width / 2 > length
    if (!any(outside)) break
    keep[labelled[outside]] <- FALSE
  }
  lo <- centre - width / 2
  hi <- centre + width / 2
  fits <- all(lo >= -1e-9 & hi <= length + 1e-9)
  order <- order(centre)
  n <- length(order)
  if (n > 1L) fits <- fits && all(lo[order][-1L] - hi[order][-n] >= x$measure$gap)
  if (!fits && !crowded) return(NULL)
  shift[labelled] <- centre - at[labelled]
  extent[labelled] <- width
  list(keep = keep, shift = shift, extent = extent)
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
