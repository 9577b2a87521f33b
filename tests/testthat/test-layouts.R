# Week labels in other layouts, written and read back.

layout_kinds <- list(
  iso = function(x, ...) as_isoweek(x, ...),
  epi = function(x, ...) as_epiweek(x, ...),
  wednesday = function(x, ...) as_yearweek(x, 3L, ...),
  saturday = function(x, ...) as_yearweek(x, "Sat", ...)
)

# What a layout should give, built from the parts of each week by string
# substitution: the year as in labels, the number on two digits (%-V: as
# few as it takes).
expected_layout <- function(weeks, layout) {
  year <- week_year(weeks)
  year_text <- ifelse(year >= 0 & year <= 9999, sprintf("%04d", year),
                      sprintf("%s%04d", ifelse(year < 0, "-", "+"), abs(year)))
  pieces <- regmatches(layout, gregexpr("%-V|%.|[^%]+", layout))[[1]]
  out <- character(length(weeks))
  for (piece in pieces) {
    out <- paste0(out, switch(piece, "%G" = year_text, "%V" = sprintf("%02d", week_number(weeks)),
                              "%-V" = week_number(weeks), "%%" = "%", piece))
  }
  out[is.na(weeks)] <- NA
  out
}

new_like <- function(template, indices) structure(as.integer(indices), class = class(template))

layouts <- c("%G-W%V", "%G%V", "%G W%V", "W%V-%G", "%G-%V", "%V/%G %%", "%%%G%V%%",
             "week %V of %G", "S%V\u00b7%G", "%G-W%-V", "%-V/%G", "KW %-V %G")

test_that("every week of 1990 to 2030 goes out and back in every layout and kind", {
  for (kind in names(layout_kinds)) {
    make <- layout_kinds[[kind]]
    weeks <- seq(make(as.Date("1990-01-01")), make(as.Date("2030-12-31")), by = 1)
    weeks <- c(weeks, weeks[NA_integer_])
    for (layout in layouts) {
      info <- paste(kind, layout)
      text <- format(weeks, format = layout)
      expect_identical(text, expected_layout(weeks, layout), info = info)
      expect_identical(make(text, format = layout), weeks, info = info)
    }
    expect_identical(format(weeks, format = "%G-W%V"), format(weeks), info = kind)
  }
})

test_that("years beyond 0 to 9999 are written with a sign and read back, even next to digits", {
  ends <- c(-.Machine$integer.max, -1e6L, 1e6L, .Machine$integer.max)
  for (kind in names(layout_kinds)) {
    weeks <- new_like(layout_kinds[[kind]](NA), ends)
    for (layout in c("%G%V", "%V%G", "%G W%V", "%G0%V", "%G0-%-V", "%-V/%G")) {
      text <- format(weeks, format = layout)
      expect_identical(text, expected_layout(weeks, layout), info = paste(kind, layout))
      expect_identical(layout_kinds[[kind]](text, format = layout), weeks,
                       info = paste(kind, layout))
    }
  }
  # A sign with four digits is the same year as four digits alone.
  expect_identical(as_isoweek("+202105", format = "%G%V"), as_isoweek("2021-W05"))
  expect_identical(format(as_isoweek(c("-0001-W52", "+10000-W01")), format = "%G%V"),
                   c("-000152", "+1000001"))
})

test_that("names and NA are kept both ways, and factors are read through their levels", {
  w <- as_epiweek(c(a = "2020-W53", b = NA, c = "2021-W01"))
  expect_identical(format(w, format = "%G%V"), c(a = "202053", b = NA, c = "202101"))
  expect_identical(as.character(w, format = "%G%V"), format(w, format = "%G%V"))
  expect_identical(as_epiweek(c(a = "202053", b = NA, c = "202101"), format = "%G%V"), w)
  expect_identical(as_epiweek(NA, format = "%G%V"), as_epiweek(NA))
  expect_identical(format(unname(w)[0], format = "%G%V"), character())
  # Text beyond ASCII matches whatever encoding it is marked with.
  accented <- "S%V\u00e9%G"
  latin1 <- iconv(format(w, format = accented), "UTF-8", "latin1")
  expect_identical(Encoding(latin1[[1]]), "latin1")
  expect_identical(as_epiweek(latin1, format = accented), w)

  levels_first <- factor(c("2021-W01", "2020-W53", NA, "2021-W01"),
                         levels = c("2021-W01", "2020-W53"))
  expect_identical(as_epiweek(levels_first), as_epiweek(as.character(levels_first)))
  expect_identical(as_isoweek(factor(c("202101", "202053")), format = "%G%V"),
                   as_isoweek(c("2021-W01", "2020-W53")))
  # A level no element uses is not held against the factor; a used one is,
  # against the first element that holds it.
  unused <- factor("2021-W01", levels = c("2021-W01", "nonsense"))
  expect_identical(as_isoweek(unused), as_isoweek("2021-W01"))
  used <- factor(c("2021-W01", "2021-W02", "bad", "bad"))
  err <- expect_error(as_isoweek(used), class = "kivund_error_unreadable")
  expect_identical(err[c("position", "value")], list(position = 3, value = "bad"))
  err <- expect_error(as_isoweek(used, format = "%G-W%V"), class = "kivund_error_unreadable")
  expect_identical(err$position, 3)
})

test_that("text that doesn't follow the layout names its first bad element", {
  cases <- data.frame(
    kind = c("iso", "iso", "iso", "iso", "iso", "iso", "epi", "iso", "iso", "iso", "iso",
             "iso", "epi", "iso", "iso"),
    layout = c("%G%V", "%G%V", "%G W%V", "%G W%V", "%G-%V", "%G%V", "W%V-%G", "%G%V", "%G%V",
               "%G%V", "%G%V", "%G W%V", "%G%V", "%G%V", "%G%V"),
    text = c("20211", "2021011", "2021-W01", "2021 w01", "2021-1", " 202101", "W53-2021",
             "202153", "202100", "+20211", "+99999999901", "2021 W01 ", "2021ab",
             "\uff12\uff10\uff12\uff1101", ""),
    class = c("unreadable", "unreadable", "unreadable", "unreadable", "unreadable", "unreadable",
              "no_such_week", "no_such_week", "no_such_week", "unreadable", "out_of_range",
              "unreadable", "unreadable", "unreadable", "unreadable"),
    stringsAsFactors = FALSE
  )
  # A week number of one digit or two, and no more.
  cases <- rbind(cases, data.frame(
    kind = "iso", layout = c("%-V/%G", "%-V/%G", "%-V/%G", "%-V/%G", "%G-W%-V", "%G-W%-V"),
    text = c("123/2021", "/2021", "0/2021", "53/2021", "2021-W", "2021-W5-1"),
    class = c("unreadable", "unreadable", "no_such_week", "no_such_week", "unreadable",
              "unreadable"),
    stringsAsFactors = FALSE
  ))
  for (i in seq_len(nrow(cases))) {
    good <- format(layout_kinds[[cases$kind[i]]]("2021-01-11"), format = cases$layout[i])
    text <- c(good, NA, cases$text[i], "also bad")
    err <- expect_error(layout_kinds[[cases$kind[i]]](text, format = cases$layout[i]),
                        class = paste0("kivund_error_", cases$class[i]), info = cases$text[i])
    expect_s3_class(err, "kivund_error_unreadable")
    expect_identical(err$position, 3, info = cases$text[i])
    expect_identical(err$value, cases$text[i], info = cases$text[i])
  }
  # Week 53 is there in the years that have it, and only for the kinds that do.
  expect_identical(format(as_epiweek("202053", format = "%G%V")), "2020-W53")
  expect_error(as_epiweek("201553", format = "%G%V"), class = "kivund_error_no_such_week")
  expect_identical(format(as_isoweek("201553", format = "%G%V")), "2015-W53")
  # %-V reads a leading zero too, so columns that mix both read whole.
  expect_identical(as_isoweek(c("3/2021", "03/2021", "12/2021"), format = "%-V/%G"),
                   as_isoweek(c("2021-W03", "2021-W03", "2021-W12")))
})

test_that("layouts are checked: %G and %V once each, %-V apart from digits, no other directive", {
  w <- as_isoweek("2021-W05")
  bad <- list("%G", "%V", "%G%G%V", "%G%V%V", "%Y-W%V", "%G-W%U", "%G%V%", "%G %V %u", "",
              NA_character_, c("%G%V", "%G-%V"), 202105, "%G-%V%-V", "%G-%-d", "%G-%-",
              # A digit next to a number of one digit or two could be its own.
              "%G%-V", "%-V%G", "%G-%-V0", "%-V1%G", "%G0%-V")
  for (format in bad) {
    err <- expect_error(format(w, format = format), class = "kivund_error_argument",
                        info = deparse(format))
    expect_identical(err$arg, "format")
    expect_error(as_isoweek("2021-W05", format = format), class = "kivund_error_argument",
                 info = deparse(format))
  }
  err <- expect_error(as_epiweek(as.Date("2021-01-01"), format = "%G%V"),
                      class = "kivund_error_argument")
  expect_identical(err$arg, "format")
})

test_that("numbers are refused with the conversions to write instead", {
  for (value in list(202053, 202053L, c(18000, 18001), 44197.5)) {
    err <- expect_error(as_epiweek(value), class = "kivund_error_argument")
    expect_identical(err$arg, "x")
    expect_match(conditionMessage(err), "make_epiweek(x %/% 100, x %% 100)", fixed = TRUE)
  }
  expect_match(conditionMessage(expect_error(as_yearweek(202053, "Sat"))),
               "make_yearweek(x %/% 100, x %% 100, firstday = 6)", fixed = TRUE)
  # What the message says to write works.
  x <- 202053
  expect_identical(make_epiweek(x %/% 100, x %% 100),
                   as_epiweek(as.character(x), format = "%G%V"))
  # With a layout, numbers are pointed to the text of their digits, which
  # reads in that layout.
  err <- expect_error(as_yearweek(x, 6L, format = "%V%G"), class = "kivund_error_argument")
  expect_match(conditionMessage(err), "as_yearweek(as.character(x), firstday = 6, format = \"%V%G\")",
               fixed = TRUE)
  x <- 522021
  expect_identical(as_yearweek(as.character(x), firstday = 6, format = "%V%G"),
                   make_yearweek(2021, 52, 6))
  # All-NA numbers are still missing weeks.
  expect_identical(as_isoweek(NA_real_), as_isoweek(NA))
})

test_that("the default forms and the layout \"%G-W%V\" refuse the same text the same way", {
  texts <- c("2021-W54", "2021-W00", "2021-W53", "+50000000-W54", "+50000000-W52",
             "-50000000-W01", "+99999999-W01", "+99999999999999999999-W53", "2021-W5", "2021-w05",
             "2021W05x", "+202-W05", "21-W05", "2021-W05-", "")
  for (kind in c("iso", "epi", "saturday")) {
    make <- layout_kinds[[kind]]
    for (text in texts) {
      info <- paste(kind, text)
      by_default <- tryCatch(make(c("2021-W01", text)), error = identity)
      by_layout <- tryCatch(make(c("2021-W01", text), format = "%G-W%V"), error = identity)
      expect_s3_class(by_default, "kivund_error_unreadable")
      expect_identical(class(by_layout), class(by_default), info = info)
      expect_identical(by_layout[c("position", "value", "arg")],
                       list(position = 2, value = text, arg = "x"), info = info)
      # The line that names the fault is the same; the header names the forms.
      if (!identical(class(by_default)[1], "kivund_error_unreadable")) {
        expect_identical(conditionMessage(by_layout), conditionMessage(by_default), info = info)
      }
    }
  }
})

# Each reading a message offers, run on the text `x`, in the order offered:
# `format = "..."` through `make`, "Without `format`" as `make(x)`, a label
# "as in ..." through `make` in the layout asked for, and any other call as
# it is written.
offered_readings <- function(message, make, x, asked) {
  hints <- grep("^i ", strsplit(message, "\n", fixed = TRUE)[[1]], value = TRUE)
  offers <- unlist(regmatches(hints, gregexpr("`[^`]+`|as in \"[^\"]+\"", hints)))
  lapply(offers, function(offer) {
    if (startsWith(offer, "as in ")) {
      return(make(sub("^as in \"(.*)\"$", "\\1", offer), format = asked))
    }
    code <- gsub("`", "", offer)
    if (code == "format") return(make(x))
    if (startsWith(code, "format = ")) {
      return(make(x, format = eval(str2lang(sub("^format = ", "", code)))))
    }
    eval(str2lang(code), list(x = x), baseenv())
  })
}

test_that("near misses are told how their writer most likely meant them, and each reading works", {
  # The text (elements apart at "|"; the first is the one that fails), the
  # kind, the layout asked for ("" for none), and what each reading the
  # message offers gives, in its order: the first day of a month
  # ("YYYY-MM-DD"), or a week. One string per line: R 4.2's parser copies
  # a string literal of a few thousand characters onto itself, which
  # valgrind reports as an error of the memcheck run.
  cases <- read.table(header = TRUE, colClasses = "character", text = c(
    'text                   kind        asked       readings',
    '"2020-w53"             iso         ""          "2020-W53"',
    '"2020-53"              epi         ""          "2020-W53"',
    '"2020 W53"             iso         ""          "2020-W53"',
    '"202053"               iso         ""          "2020-W53"',
    '"202403"               iso         ""          "2024-W03"',
    '"2020/W53"             epi         ""          "2020-W53"',
    '"+10000.01"            saturday    ""          "+10000-W01"',
    '"2024-3|2024-13"       iso         ""          "2024-W03"',
    '"03/2024"              iso         ""          "2024-W03"',
    '"3/2024"               epi         ""          "2024-W03"',
    '"53/2020"              iso         ""          "2020-W53"',
    '"W53 2020"             iso         ""          "2020-W53"',
    '"w7-2021"              wednesday   ""          "2021-W07"',
    '"03.2024"              saturday    ""          "2024-W03"',
    '"2024-03"              iso         ""          "2024-03-01 2024-W03"',
    '"2024-3"               epi         ""          "2024-03-01 2024-W03"',
    '"2024/12"              wednesday   ""          "2024-12-01 2024-W12"',
    '"2024.01"              iso         ""          "2024-01-01 2024-W01"',
    '"2024-03|2024-02|NA"   iso         ""          "2024-03-01 2024-W03"',
    '"2024-03|2024/14"      iso         ""          "2024-03-01 2024-W03"',
    '"2024-03|2024-14"      iso         ""          "2024-W03"',
    '"2024-W3"              iso         ""          "2024-W03 2024-W03"',
    '"2021W5"               iso         ""          "2021-W05 2021-W05"',
    '"2021-W5"              wednesday   ""          "2021-W05 2021-W05"',
    '"2021 w5"              epi         ""          "2021-W05 2021-W05"',
    '"2024-03"              epi         "%G%V"      "2024-W03"',
    '"2024-W3"              iso         "%G-W%V"    "2024-W03 2024-W03"',
    '"2021W5"               saturday    "%GW%V"     "2021-W05 2021-W05"',
    '"3/2024"               iso         "%V/%G"     "2024-W03"',
    '"2021-02-03"           epi         "%G%V"      "2021-W05"',
    '"2020W53"              iso         "%G-W%V"    "2020-W53"'
  ))
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    make <- layout_kinds[[case$kind]]
    asked <- if (nzchar(case$asked)) case$asked
    x <- strsplit(case$text, "|", fixed = TRUE)[[1]]
    x[x == "NA"] <- NA
    err <- expect_error(make(x, format = asked), class = "kivund_error_unreadable",
                        info = case$text)
    expect_identical(err$value, x[[1]], info = case$text)
    readings <- offered_readings(conditionMessage(err), make, x[[1]], asked)
    meant <- lapply(strsplit(case$readings, " ")[[1]], function(m) {
      if (grepl("^[0-9]{4}-[0-9]{2}-[0-9]{2}$", m)) as.Date(m) else make(m)
    })
    expect_identical(readings, meant, info = case$text)
  }
  # No hint for what reads as no week: a week the year lacks, a week or a
  # month 0, or no week shape.
  for (text in c("2021-53", "2021-w53", "2021 W54", "53/2021", "2020--53", "2020-W535", "2024-00",
                 "20243", "2024-W0", "123/2024", "W 3/2024")) {
    err <- expect_error(as_isoweek(text), class = "kivund_error_unreadable", info = text)
    expect_identical(strsplit(conditionMessage(err), "\n")[[1]][[3]],
                     "i Weeks may also be written \"YYYYWww\", \"YYYY-Www-D\" or \"YYYYWwwD\".",
                     info = text)
  }
})
