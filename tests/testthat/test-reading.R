# The one reader of week text held against the rules read slowly (the
# reference in helper-native.R), on text at the edges of each rule. The
# reliability suite's fuzz throws random text at both; this file stays out of
# its memcheck run, where the slow reference would take minutes.

test_that("the reader agrees with the rules read slowly, through the defaults and in layouts", {
  texts <- c("2021-W05", "2021W05", "2021-W05-7", "2021W057", "2021-02-29", "2020-02-29",
             "0000-01-01", "9999-12-31", "+10000-W01", "-0001-W52", "+2021-W05", "2021-W53",
             "2020-W53", "2021-W00", "+100000000-W54", "+99999999-W01", "-5881580-W01",
             "+5881580-W01", "202105", "+20210005", "-0001520", "+1000001", "2021005",
             "W05 2021", "W53 -2015", "2021-W05-0", "2021W05-1", "2021-W051", "", "x")
  layouts <- list(NULL, "%G-W%V", "%G%V", "%G0%V", "W%V %G")
  for (f in c(1L, 3L, 7L)) {
    for (layout in layouts) {
      for (text in texts) {
        info <- paste(f, deparse(layout), text)
        got <- native_parse_text(text, f, layout)
        want <- ref_read_week_text(text, f, layout)
        expect_identical(got[names(want)], want, info = info)
      }
    }
  }
})
