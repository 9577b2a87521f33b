# Compiler flags for building dependencies from CRAN source in CI (through
# R_MAKEVARS_USER): -O1 without debug information. Debug information is most
# of the object size of big C++ packages such as duckdb and a large share of
# their compile time; -O2 costs about half as much compile time again as -O1
# on duckdb's sources (42 s against 28 s of CPU for one of its unity files),
# for speed that tests on small data do not need. Benchmarks want the
# distribution's or CRAN's usual -O2 builds, not these.
CFLAGS = -O1 -g0 -pipe
CXXFLAGS = -O1 -g0 -pipe
CXX11FLAGS = -O1 -g0 -pipe
CXX14FLAGS = -O1 -g0 -pipe
CXX17FLAGS = -O1 -g0 -pipe
CXX20FLAGS = -O1 -g0 -pipe
FFLAGS = -O1 -g0 -pipe
FCFLAGS = -O1 -g0 -pipe
