# A plot as drawn at a size: for each week axis, the labels the guide drew,
# where their middles stand (in inches along the panel) and how wide they
# are, and where its ticks are; for each panel, where its vertical
# gridlines are (as fractions of its width, from its left edge).
drawn_plot <- function(plot, width, height = 3) {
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
  # ggplot2 places ticks, labels and gridlines at fractions of the panel
  # (npc, or native units on a 0-1 scale).
  fractions <- function(x) as.numeric(x)
  axes <- lapply(find(forced, function(x) inherits(x, "kivund_axis_grob")), function(axis) {
    length <- axis$panel_length
    # A label moved inward off its tick is drawn on its own, justified off
    # its middle.
    texts <- find(axis, function(x) inherits(x, "text"))
    labels <- unlist(lapply(texts, function(t) t$label), use.names = FALSE)
    gp <- texts[[1]]$gp
    widths <- vapply(labels, function(l) {
      grid::convertWidth(grid::grobWidth(grid::textGrob(l, gp = gp)), "in", TRUE)
    }, 0, USE.NAMES = FALSE)
    x <- unlist(lapply(texts, function(t) fractions(t$x) * length), use.names = FALSE)
    hjust <- unlist(lapply(texts, function(t) rep_len(t$hjust %||% 0.5, length(t$label))),
                    use.names = FALSE)
    at <- x + (0.5 - hjust) * widths
    order <- order(at)
    ticks <- unlist(lapply(find(axis, function(x) inherits(x, "polyline")),
                           function(p) unique(fractions(p$x))), use.names = FALSE)
    list(labels = labels[order], at = at[order], width = widths[order], length = length,
         ticks = sort(ticks) * length, gp = gp)
  })
  panels <- find(forced, function(x) inherits(x, "gTree") && grepl("^panel-", x$name %||% ""))
  grid <- lapply(panels, function(panel) {
    lines <- function(kind) {
      found <- find(panel, function(x) inherits(x, "polyline") &&
                      grepl(paste0("panel.grid.", kind, ".x"), x$name, fixed = TRUE))
      sort(unique(unlist(lapply(found, function(p) fractions(p$x)))))
    }
    list(major = lines("major"), minor = lines("minor"))
  })
  list(axes = axes, grid = grid)
}

drawn_axes <- function(plot, width, height = 3) drawn_plot(plot, width, height)$axes

# What every drawn week axis shows: its labels inside the panel, half an em
# apart, each over its tick; its ticks on major gridlines; gridlines at
# whole weeks (or slots). `range` is the panel's range in the axis's units.
expect_readable_axis <- function(axis, grid, range, label) {
  lo <- axis$at - axis$width / 2
  hi <- axis$at + axis$width / 2
  gap <- axis$gp$fontsize / 2 / 72
  testthat::expect_true(all(lo >= -1e-6 & hi <= axis$length + 1e-6), label = label)
  testthat::expect_true(length(lo) < 2 || all(lo[-1] - hi[-length(hi)] >= gap - 1e-6),
                        label = label)
  testthat::expect_length(axis$ticks, length(axis$labels))
  testthat::expect_true(all(abs(axis$ticks - axis$at) <= axis$width / 2 + 1e-6), label = label)
  on_gridline <- vapply(axis$ticks / axis$length, function(t) any(abs(grid$major - t) < 1e-6), TRUE)
  testthat::expect_true(all(on_gridline), label = label)
  units <- range[1] + c(grid$major, grid$minor) * diff(range)
  testthat::expect_true(all(abs(units - round(units)) < 1e-6), label = label)
}
