# Builds kivund's pkgdown site from the package root into a folder, and
# fails when the site is not fit to publish.
#
#   Rscript tools/build-site.R [--allow-skipped-examples] [DEST]
#
# DEST defaults to "site". CI builds it inside the database servers
# (bash tools/with-databases.sh Rscript tools/build-site.R DEST), where every
# example runs. On a machine without duckdb or a PostgreSQL server,
# --allow-skipped-examples lets the examples that need them show no output
# instead of failing the build. It fails (exit status 1) on
#
# - any warning while pkgdown builds;
# - a reference topic (other than an internal one) missing from the index;
# - any broken internal link: a link, image, stylesheet or script on a page
#   of the site that points at a file the site does not have, or at an
#   anchor that the page it points to does not have.
#
# The packages the site needs beyond the package's own are listed in
# DESCRIPTION under Config/Needs/website. The site is never committed.
args <- commandArgs(TRUE)
if (!file.exists("DESCRIPTION") || !file.exists("_pkgdown.yml")) {
  stop("run this script from the kivund package root", call. = FALSE)
}
allow_skipped <- "--allow-skipped-examples" %in% args
args <- setdiff(args, "--allow-skipped-examples")
dest <- if (length(args)) args[[1]] else "site"
dir.create(dest, showWarnings = FALSE, recursive = TRUE)
dest <- normalizePath(dest)

fail <- function(title, problems) {
  cat("\nbuild-site:", title, "\n", paste0("- ", problems, "\n"), sep = "")
  quit(status = 1)
}

# The site is built offline and the same everywhere: pkgdown would otherwise
# ask CRAN and Bioconductor over the network whether they host kivund.
options(pkgdown.internet = FALSE)
# Without TZ, R asks the system for its time zone (timedatectl, which fails
# in containers); the examples print date-times in UTC everywhere.
if (!nzchar(Sys.getenv("TZ"))) Sys.setenv(TZ = "UTC")

# pkgdown's warnings are collected rather than printed and forgotten; the
# site is built in this process so that they reach this handler.
pkgdown_warnings <- character()
collect_warning <- function(w) {
  skipped <- grepl("^@examplesIf condition .* is FALSE$", conditionMessage(w))
  if (skipped && allow_skipped) {
    message("build-site: allowed: ", conditionMessage(w))
    invokeRestart("muffleWarning")
  }
  pkgdown_warnings <<- c(pkgdown_warnings, conditionMessage(w))
  invokeRestart("muffleWarning")
}
withCallingHandlers({
  pkgdown::build_site(".", override = list(destination = dest), preview = FALSE,
                      install = TRUE, new_process = FALSE)
}, warning = collect_warning)
if (length(pkgdown_warnings)) fail("pkgdown warned while building the site", pkgdown_warnings)

# Every internal reference on every page, with the file and anchor it needs.
page_references <- function(page) {
  html <- xml2::read_html(page)
  refs <- c(xml2::xml_attr(xml2::xml_find_all(html, "//a[@href]"), "href"),
            xml2::xml_attr(xml2::xml_find_all(html, "//link[@href]"), "href"),
            xml2::xml_attr(xml2::xml_find_all(html, "//img[@src] | //script[@src]"), "src"))
  # Links with a scheme (https:, mailto:) or to another host are not the
  # site's own.
  refs <- refs[nzchar(refs) & !grepl("^([a-zA-Z][a-zA-Z0-9+.-]*:|//)", refs)]
  if (!length(refs)) return(NULL)
  path <- sub("[?#].*$", "", refs)
  anchor <- ifelse(grepl("#", refs, fixed = TRUE), sub("^[^#]*#", "", refs), "")
  target <- ifelse(nzchar(path), file.path(dirname(page), utils::URLdecode(path)), page)
  target <- ifelse(dir.exists(target), file.path(target, "index.html"), target)
  data.frame(page = page, ref = refs, target = target, anchor = anchor,
             stringsAsFactors = FALSE)
}

page_ids <- local({
  cache <- list()
  function(page) {
    if (is.null(cache[[page]])) {
      html <- xml2::read_html(page)
      cache[[page]] <<- c(xml2::xml_attr(xml2::xml_find_all(html, "//*[@id]"), "id"),
                          xml2::xml_attr(xml2::xml_find_all(html, "//a[@name]"), "name"))
    }
    cache[[page]]
  }
})

pages <- list.files(dest, pattern = "[.]html$", recursive = TRUE, full.names = TRUE)
refs <- do.call(rbind, lapply(pages, page_references))
missing_file <- !file.exists(refs$target)
is_page <- !missing_file & grepl("[.]html$", refs$target) & nzchar(refs$anchor)
missing_anchor <- rep(FALSE, nrow(refs))
missing_anchor[is_page] <- mapply(function(target, anchor) {
  !utils::URLdecode(anchor) %in% page_ids(target)
}, refs$target[is_page], refs$anchor[is_page])
broken <- refs[missing_file | missing_anchor, ]
if (nrow(broken)) {
  fail("broken internal links",
       sprintf("%s: %s (%s)", sub(paste0(dest, "/"), "", broken$page, fixed = TRUE), broken$ref,
               ifelse(file.exists(broken$target), "no such anchor", "no such file")))
}
# Every reference topic a user can look up is in the reference index: its
# page is linked from there. (pkgdown's check_pkgdown() says the same, but
# from pkgdown 2.1 on it also insists on a published url, which this site
# has none of.)
topics <- Filter(function(rd) {
  keywords <- unlist(lapply(tools::parse_Rd(rd), function(part) {
    if (identical(attr(part, "Rd_tag"), "\\keyword")) as.character(part) else NULL
  }))
  !"internal" %in% trimws(keywords)
}, list.files("man", pattern = "[.]Rd$", full.names = TRUE))
index <- xml2::read_html(file.path(dest, "reference", "index.html"))
indexed <- basename(xml2::xml_attr(xml2::xml_find_all(index, "//a[@href]"), "href"))
unindexed <- setdiff(sub("[.]Rd$", ".html", basename(topics)), indexed)
if (length(unindexed)) fail("reference topics missing from the index", unindexed)

cat(sprintf("build-site: %s built, %d pages, %d internal links checked\n", dest,
            length(pages), nrow(refs)))
