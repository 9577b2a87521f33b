# Compiler and flags for building duckdb from CRAN source in CI (through
# R_MAKEVARS_USER): Debian's clang, no optimisation and no debug information.
# duckdb is by far the longest build of CI's set-up. Without optimisation
# g++ compiles it in well under half its time at -O2, and clang in 0.6 of
# g++'s time at -O0 (39 s against 63 s of CPU for six of its files; the
# whole package in 1002 s on two cores). Binding a query that nests
# kivund's macros takes 2-4 s with either build; whether clang's -O0 code
# runs larger queries slower than g++'s is not measured.
# clang builds against the same libstdc++ as the g++ R was built with. The
# tests query a few thousand rows, where duckdb's speed does not show;
# benchmarks want CRAN's usual -O2 builds. duckdb asks for C++17, so
# CXX17 is the compiler that counts; the standard is named again because
# R's configure may have put it in CXX17 itself.
CC = clang-14
CXX17 = clang++-14
CXX17STD = -std=gnu++17
CFLAGS = -O0 -g0 -pipe
CXXFLAGS = -O0 -g0 -pipe
CXX11FLAGS = -O0 -g0 -pipe
CXX14FLAGS = -O0 -g0 -pipe
CXX17FLAGS = -O0 -g0 -pipe
CXX20FLAGS = -O0 -g0 -pipe
