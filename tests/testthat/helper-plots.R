# The week axes of a plot as drawn at a size: for each, the labels and tick
# positions the guide drew, where (in inches along the panel) and how wide.
drawn_axes <- function(plot, width, height = 3) {
  path <- tempfile(fileext = ".png")
  grDevices::png(path, width = width, height = height, units = "in", res = 72)
  on.exit({grDevices::dev.off(); unlink(path)})
  forced <- grid::forceGrob(ggplot2::ggplotGrob(plot))
  find <- function(x, keep) {
    if (keep(x)) return(list(x))
    # A forced gtable keeps its grobs as they were; its children are forced.
    kids <- if (inherits(x, "gTree")) as.list(x$children)
    do.call(c, lapply(kids, find, keep))
  }
  axes <- find(forced, function(x) inherits(x, "kivund_axis_grob"))
  lapply(axes, function(axis) {
    text <- find(axis, function(x) inherits(x, "text"))[[1]]
    ticks <- find(axis, function(x) inherits(x, "polyline"))[[1]]
    # ggplot2 places ticks and labels at fractions of the panel (npc, or
    # native units on a 0-1 scale).
    at <- as.numeric(text$x) * axis$panel_length
    widths <- vapply(text$label, function(l) {
      grid::convertWidth(grid::grobWidth(grid::textGrob(l, gp = text$gp)), "in", TRUE)
    }, 0, USE.NAMES = FALSE)
    list(labels = text$label, at = at, width = widths, length = axis$panel_length,
         ticks = unique(as.numeric(ticks$x)), gp = text$gp)
  })
}
