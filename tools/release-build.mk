# Compiler flags for building dependencies from CRAN source in CI: optimised
# as usual, without debug information, which is most of the object size and
# a large share of the compile time of big C++ packages such as duckdb.
CFLAGS = -O2 -g0 -pipe
CXXFLAGS = -O2 -g0 -pipe
CXX11FLAGS = -O2 -g0 -pipe
CXX14FLAGS = -O2 -g0 -pipe
CXX17FLAGS = -O2 -g0 -pipe
CXX20FLAGS = -O2 -g0 -pipe
FFLAGS = -O2 -g0 -pipe
FCFLAGS = -O2 -g0 -pipe
