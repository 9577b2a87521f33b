# Compiler flags for building duckdb from CRAN source in CI (through
# R_MAKEVARS_USER): no optimisation and no debug information. duckdb is by
# far the longest build of CI's set-up, and its compile time falls to well
# under half without optimisation; the tests query a few thousand rows,
# where its speed does not show. Benchmarks want CRAN's usual -O2 builds.
CFLAGS = -O0 -g0 -pipe
CXXFLAGS = -O0 -g0 -pipe
CXX11FLAGS = -O0 -g0 -pipe
CXX14FLAGS = -O0 -g0 -pipe
CXX17FLAGS = -O0 -g0 -pipe
CXX20FLAGS = -O0 -g0 -pipe
