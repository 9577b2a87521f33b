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
#   anchor that the page it points to does not have;
# - a page asking another host for a script or stylesheet that the site
#   does not ship (the ones pkgdown's pages take from CDNs are shipped under
#   vendor/: see tools/site-assets, installed first with
#   `npm ci --prefix tools/site-assets`).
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
# The examples and articles run on the tree installed as every tool
# installs it (tools/install-tree.R), found first on the library path by
# this process and by the processes pkgdown starts to render articles.
source(file.path("tools", "install-tree.R"), local = TRUE)
lib <- tempfile("kivund-lib-")
if (!install_tree(lib)) fail("kivund did not install", "see the build's output above")
.libPaths(c(lib, .libPaths()))
Sys.setenv(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
withCallingHandlers({
  pkgdown::build_site(".", override = list(destination = dest), preview = FALSE,
                      install = FALSE, new_process = FALSE)
}, warning = collect_warning)
if (length(pkgdown_warnings)) fail("pkgdown warned while building the site", pkgdown_warnings)

# pkgdown 2.0's pages ask CDNs for the scripts behind the search box and the
# "On this page" column (and for the icons' stylesheet and MathJax), which
# neither CI nor a reader offline can reach. They are shipped with the site
# instead: the npm packages of the exact versions the pages name, installed
# into tools/site-assets/node_modules by
#   npm ci --prefix tools/site-assets
# and copied under vendor/; each reference is pointed at the copy, its
# integrity hash kept, so that the browser itself checks that the copy is
# the file pkgdown asked for. bootstrap-toc is on no registry: its stand-in,
# tools/site-assets/toc.js, takes its place. A page that still asks another
# host for a script or stylesheet fails the build.
assets <- "tools/site-assets"
modules <- file.path(assets, "node_modules")
# What each address gives: the package (a folder of node_modules, or
# "kivund" for the site's own files in tools/site-assets), the file in it,
# and what of the package the site needs beside that file.
cdn <- "https://cdnjs.cloudflare.com/ajax/libs/"
vendored <- data.frame(stringsAsFactors = FALSE, rbind(
  c(paste0(cdn, "font-awesome/5.12.1/css/all.min.css"), "@fortawesome/fontawesome-free", "css/all.min.css"),
  c(paste0(cdn, "font-awesome/5.12.1/css/v4-shims.min.css"), "@fortawesome/fontawesome-free", "css/v4-shims.min.css"),
  c("https://cdn.jsdelivr.net/gh/afeld/bootstrap-toc@v1.0.1/dist/bootstrap-toc.min.js", "kivund", "toc.js"),
  c(paste0(cdn, "headroom/0.11.0/headroom.min.js"), "headroom.js", "dist/headroom.min.js"),
  c(paste0(cdn, "headroom/0.11.0/jQuery.headroom.min.js"), "headroom.js", "dist/jQuery.headroom.min.js"),
  c(paste0(cdn, "clipboard.js/2.0.6/clipboard.min.js"), "clipboard", "dist/clipboard.min.js"),
  c(paste0(cdn, "fuse.js/6.4.6/fuse.js"), "fuse.js", "dist/fuse.js"),
  c(paste0(cdn, "autocomplete.js/0.38.0/autocomplete.jquery.min.js"), "autocomplete.js", "dist/autocomplete.jquery.min.js"),
  c(paste0(cdn, "mark.js/8.11.1/mark.min.js"), "mark.js", "dist/mark.min.js"),
  # Debian's pkgdown names its own MathJax by a file: address, which no page
  # served over the web can load; the npm package's MathJax.js is the same
  # file (the page's integrity hash says so).
  c("file:///usr/share/javascript/mathjax/MathJax.js", "mathjax", "MathJax.js"),
  c(paste0(cdn, "mathjax/2.7.5/MathJax.js"), "mathjax", "MathJax.js"),
  c(paste0(cdn, "mathjax/2.7.5/config/TeX-AMS-MML_HTMLorMML.js"), "mathjax", "config/TeX-AMS-MML_HTMLorMML.js")
))
names(vendored) <- c("url", "package", "file")
# The rest of a package that its file loads in turn: Font Awesome's fonts,
# and the parts of MathJax that its TeX and MathML input and HTML output
# load (not its SVG output, other fonts or other configurations).
package_parts <- list(
  "@fortawesome/fontawesome-free" = c("LICENSE.txt", "webfonts"),
  mathjax = c("LICENSE", "extensions", "localization/en", "jax/input", "jax/element",
              "jax/output/HTML-CSS", "jax/output/CommonHTML", "jax/output/PreviewHTML",
              "jax/output/NativeMML", "fonts/HTML-CSS/TeX/woff", "fonts/HTML-CSS/TeX/otf")
)
vendor_source <- function(package, file) {
  if (package == "kivund") file.path(assets, file) else file.path(modules, package, file)
}
vendor_target <- function(package, file) file.path("vendor", package, file)

# A script or stylesheet reference: the tag up to the address, the address,
# and the rest of the tag.
asset_tag <- '(<(?:script|link)\\b[^>]*?\\b(?:src|href)=")([^"]*)("[^>]*>)'
is_external <- function(url) grepl("^([a-zA-Z][a-zA-Z0-9+.-]*:|//)", url)
needed <- integer()
hashes <- rep(NA_character_, nrow(vendored))
page_problems <- character()
for (page in list.files(dest, pattern = "[.]html$", recursive = TRUE, full.names = TRUE)) {
  html <- paste(readLines(page, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
  # Internet Explorer 8's polyfill, inside a conditional comment: no browser
  # of today reads it.
  html <- gsub("(?s)<!--\\[if lt IE 9\\]>.*?<!\\[endif\\]-->\n?", "", html, perl = TRUE)
  relative <- substring(page, nchar(dest) + 2)
  root <- strrep("../", lengths(regmatches(relative, gregexpr("/", relative))))
  tags <- regmatches(html, gregexpr(asset_tag, html, perl = TRUE))[[1]]
  for (tag in unique(tags)) {
    parts <- regmatches(tag, regexec(asset_tag, tag, perl = TRUE))[[1]]
    url <- parts[[3]]
    rest <- parts[[4]]
    # A page rewritten before (the step run again on a built site) names
    # the copy already.
    row <- match(url, paste0(root, vendor_target(vendored$package, vendored$file)))
    if (is.na(row)) {
      if (!is_external(url)) next
      row <- match(url, vendored$url)
      if (is.na(row)) {
        page_problems <- c(page_problems, sprintf("%s asks for %s", relative, url))
        next
      }
    }
    package <- vendored$package[row]
    file <- vendored$file[row]
    hash <- regmatches(rest, regexec('integrity="([^"]*)"', rest))[[1]]
    if (length(hash) && package != "kivund") hashes[row] <- hash[[2]]
    # The stand-in is not the file whose hash the page names.
    if (package == "kivund") rest <- sub('\\s+integrity="[^"]*"', "", rest)
    local <- paste0(parts[[2]], root, vendor_target(package, file), rest)
    html <- gsub(tag, local, html, fixed = TRUE)
    needed <- union(needed, row)
  }
  writeLines(html, page, useBytes = TRUE)
}
if (length(page_problems)) {
  fail("pages ask other hosts for scripts or stylesheets that tools/site-assets does not ship",
       page_problems)
}
# The copies, each checked against the hash the pages name.
missing_assets <- character()
for (row in needed) {
  package <- vendored$package[row]
  file <- vendored$file[row]
  source <- vendor_source(package, file)
  parts <- if (package == "kivund") character() else package_parts[[package]]
  sources <- c(source, file.path(modules, package, parts))
  absent <- sources[!file.exists(sources)]
  if (length(absent)) {
    missing_assets <- c(missing_assets, absent)
    next
  }
  target <- file.path(dest, vendor_target(package, file))
  dir.create(dirname(target), recursive = TRUE, showWarnings = FALSE)
  file.copy(source, target, overwrite = TRUE)
  for (part in parts) {
    to <- file.path(dest, vendor_target(package, dirname(part)))
    dir.create(to, recursive = TRUE, showWarnings = FALSE)
    file.copy(file.path(modules, package, part), to, recursive = TRUE, overwrite = TRUE)
  }
  hash <- hashes[row]
  if (!is.na(hash)) {
    algo <- sub("-.*$", "", hash)
    digest_raw <- digest::digest(file = target, algo = algo, serialize = FALSE, raw = TRUE)
    if (!identical(paste0(algo, "-", gsub("\\s", "", jsonlite::base64_enc(digest_raw))), hash)) {
      fail("a shipped file is not the one the pages ask for",
           sprintf("%s (from %s) does not have the hash %s", vendor_target(package, file), source, hash))
    }
  }
}
if (length(missing_assets)) {
  fail("the site's scripts and stylesheets are not installed: run `npm ci --prefix tools/site-assets`",
       missing_assets)
}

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
