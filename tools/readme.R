# Runs the ```r code blocks of README.md in a fresh R session, in order, as a
# reader would paste them, and checks that each prints what the README shows
# on its "#>" lines (nothing, for a block that shows none). With --figure it
# also saves the first plot the blocks draw as man/figures/epicurve.png, the
# figure the README shows beside the code that draws it.
#
#   Rscript tools/readme.R [--figure] [README.md]
#
# Run from the package root with kivund, dplyr, tidyr and ggplot2 installed.
# Exits non-zero when a block fails, warns, or prints something else.

args <- commandArgs(TRUE)
figure <- "--figure" %in% args
paths <- setdiff(args, "--figure")
readme <- normalizePath(if (length(paths)) paths[[1]] else "README.md", mustWork = TRUE)
figure_path <- file.path(dirname(readme), "man", "figures", "epicurve.png")

# The blocks: code lines, and the output lines shown as "#> ...".
readme_blocks <- function(lines) {
  starts <- grep("^```r\\s*$", lines)
  ends <- grep("^```\\s*$", lines)
  lapply(starts, function(start) {
    end <- min(ends[ends > start])
    body <- lines[seq_len(end - start - 1L) + start]
    shown <- grepl("^#>", body)
    list(line = start, code = body[!shown], output = sub("^#> ?", "", body[shown]))
  })
}

# What R would print at its prompt for an error.
error_lines <- function(err) {
  call <- conditionCall(err)
  header <- if (is.null(call)) "Error: " else paste0("Error in ", deparse(call)[[1]], " : ")
  strsplit(paste0(header, conditionMessage(err)), "\n", fixed = TRUE)[[1]]
}

run_block <- function(code) {
  output <- character()
  warnings <- character()
  for (expr in parse(text = code, keep.source = FALSE)) {
    output <- c(output, utils::capture.output(withCallingHandlers(
      tryCatch({
        result <- withVisible(eval(expr, globalenv()))
        if (result$visible) print(result$value)
      }, error = function(err) writeLines(error_lines(err))),
      warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
      })))
  }
  list(output = sub("\\s+$", "", output), warnings = warnings)
}

options(width = 80, cli.num_colors = 1, crayon.enabled = FALSE)
pages <- tempfile("readme-plot-")
dir.create(pages)
grDevices::png(file.path(pages, "%03d.png"), width = 7, height = 3, units = "in", res = 96)
setwd(tempdir())  # whatever the code writes lands outside the repository

failed <- 0L
blocks <- readme_blocks(readLines(readme, warn = FALSE))
for (block in blocks) {
  ran <- run_block(block$code)
  expected <- sub("\\s+$", "", block$output)
  problems <- character()
  if (!identical(ran$output, expected)) {
    problems <- c(problems, "prints", paste("  ", ran$output),
                  "where the README shows", paste("  ", expected))
  }
  if (length(ran$warnings)) problems <- c(problems, paste("warns:", ran$warnings))
  if (length(problems)) {
    failed <- failed + 1L
    cat(sprintf("README.md:%d: the block\n", block$line), problems, sep = "\n")
  }
}
invisible(grDevices::dev.off())

plots <- sort(list.files(pages, full.names = TRUE))
if (figure) {
  if (!length(plots)) stop("the README's code draws no plot", call. = FALSE)
  file.copy(plots[[1]], figure_path, overwrite = TRUE)
  cat("drew", figure_path, "\n")
}
cat(sprintf("README.md: %d code blocks, %d as shown, %d not\n", length(blocks),
            length(blocks) - failed, failed))
quit(status = if (failed > 0L) 1L else 0L)
