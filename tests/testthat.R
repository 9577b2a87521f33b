library(testthat)
library(kivund)

test_check("kivund")
