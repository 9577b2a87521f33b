#' A simulated linelist
#'
#' An outbreak that never happened: 400 cases with onsets from late November
#' 2020 to spring 2021, most of them around the turn of the year, when 2020
#' has a 53rd ISO and epi week. The README and the vignettes count these
#' cases by week.
#'
#' @format A data frame with 400 rows, one per case, and 3 columns:
#' \describe{
#'   \item{id}{Case number, an integer from 1 to 400.}
#'   \item{onset}{Date of onset of symptoms, a `Date`; `NA` for the 5 cases
#'     whose onset is not known.}
#'   \item{region}{Where the case lives: `"North"` or `"South"`.}
#' }
#' @source Simulated by `data-raw/linelist.R` in kivund's source repository,
#'   with a fixed seed.
#' @examples
#' head(linelist)
#' table(as_epiweek(linelist$onset))
"linelist"
