// Rows numbered by the group their values in some columns put them in,
// groups numbered in the order they first appear, found with a hash table
// of the groups' first rows: the grouping behind every data-frame function
// (number_groups() in R/data-frames.R) and the distinct names of seasons.
//
// Values are compared as stored: integers and logicals by value, doubles by
// value with every NA alike, every other NaN alike and -0 as 0 (as match()
// compares them), strings by their cached CHARSXP. Two strings of the same
// text in different encodings are two CHARSXPs, so they can end up in two
// groups; the R layer regroups the groups' first values with their text in
// UTF-8 and merges such groups itself.

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kivund.h"

namespace kivund {
namespace {

// The bits of a value as compared.
inline uint64_t value_bits(int v) { return static_cast<uint32_t>(v); }

inline uint64_t value_bits(double v) {
  if (std::isnan(v))
    v = R_IsNA(v) ? NA_REAL : R_NaN;
  else if (v == 0)
    v = 0;  // -0 is 0
  uint64_t out = 0;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

inline uint64_t value_bits(SEXP v) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v)); }

// splitmix64's finaliser over a running hash and a value.
inline uint64_t mix(uint64_t h, uint64_t bits) {
  uint64_t z = h ^ bits;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

constexpr uint64_t hash_seed = 0x9E3779B97F4A7C15u;

// One column of values of type T (int, double or SEXP): the common case,
// compiled for its type.
template <typename T>
struct one_column {
  const T *data;
  uint64_t hash(R_xlen_t i) const { return mix(hash_seed, value_bits(data[i])); }
  bool same(R_xlen_t i, R_xlen_t j) const { return value_bits(data[i]) == value_bits(data[j]); }
};

// Several columns, each of its own type.
struct many_columns {
  int count;
  // Both of `count` elements, in memory R frees when the call returns.
  const int *types;
  const void *const *data;

  uint64_t bits(int c, R_xlen_t i) const {
    switch (types[c]) {
      case INTSXP:
      case LGLSXP:
        return value_bits(static_cast<const int *>(data[c])[i]);
      case REALSXP:
        return value_bits(static_cast<const double *>(data[c])[i]);
      default:
        return value_bits(static_cast<const SEXP *>(data[c])[i]);
    }
  }

  uint64_t hash(R_xlen_t i) const {
    uint64_t h = hash_seed;
    for (int c = 0; c < count; ++c) h = mix(h, bits(c, i));
    return h;
  }

  bool same(R_xlen_t i, R_xlen_t j) const {
    for (int c = 0; c < count; ++c)
      if (bits(c, i) != bits(c, j)) return false;
    return true;
  }
};

// The slot of the table (a power of two in size) where row i's group is,
// or the empty slot where it goes. Slots hold a group's first row + 1, or 0.
template <typename Keys>
R_xlen_t find_slot(const Keys &keys, const int *slots, R_xlen_t mask, R_xlen_t i) {
  R_xlen_t at = static_cast<R_xlen_t>(keys.hash(i) & static_cast<uint64_t>(mask));
  while (slots[at] != 0 && !keys.same(slots[at] - 1, i)) at = (at + 1) & mask;
  return at;
}

// Writes each row's group into code[0..n-1] and returns how many groups.
template <typename Keys>
R_xlen_t number_rows(const Keys &keys, R_xlen_t n, int *code) {
  // The table grows as groups come, kept at most half full.
  R_xlen_t size = 1024, groups = 0;
  PROTECT_INDEX table_index;
  SEXP table = Rf_allocVector(INTSXP, size);
  PROTECT_WITH_INDEX(table, &table_index);
  int *slots = INTEGER(table);
  std::memset(slots, 0, sizeof(int) * size);
  for (R_xlen_t i = 0; i < n; ++i) {
    // Rows of one group often come in runs (counts sorted by region, a
    // season's weeks): a row like the one before needs no look-up.
    if (i > 0 && keys.same(i - 1, i)) {
      code[i] = code[i - 1];
      continue;
    }
    const R_xlen_t at = find_slot(keys, slots, size - 1, i);
    if (slots[at] != 0) {
      code[i] = code[slots[at] - 1];
      continue;
    }
    slots[at] = static_cast<int>(i + 1);
    code[i] = static_cast<int>(++groups);
    if (2 * groups > size) {
      const R_xlen_t old_size = size;
      const int *old = slots;
      size *= 2;
      SEXP grown = Rf_allocVector(INTSXP, size);
      int *fresh = INTEGER(grown);
      std::memset(fresh, 0, sizeof(int) * size);
      for (R_xlen_t s = 0; s < old_size; ++s) {
        if (old[s] != 0) fresh[find_slot(keys, fresh, size - 1, old[s] - 1)] = old[s];
      }
      REPROTECT(table = grown, table_index);
      slots = fresh;
    }
  }
  UNPROTECT(1);
  return groups;
}

const void *column_data(SEXP column) {
  switch (TYPEOF(column)) {
    case INTSXP:
      return INTEGER_RO(column);
    case LGLSXP:
      return LOGICAL_RO(column);
    case REALSXP:
      return REAL_RO(column);
    case STRSXP:
      return STRING_PTR_RO(column);
    default:
      internal_error("INTERNAL ERROR: group_ids called with a column it can't compare.");
  }
}

}  // namespace
}  // namespace kivund

extern "C" {

// list(code, rows): for each row the 1-based number of its group, groups
// numbered in the order they first appear, and each group's first row.
// `columns`: a list of integer, logical, double or character vectors of one
// length, shorter than the largest integer (as every data frame's columns
// are).
SEXP group_ids(SEXP columns) {
  if (TYPEOF(columns) != VECSXP || XLENGTH(columns) < 1 || XLENGTH(columns) > INT_MAX)
    kivund::internal_error("INTERNAL ERROR: group_ids called without a list of columns.");
  const int count = static_cast<int>(XLENGTH(columns));
  int *types = reinterpret_cast<int *>(R_alloc(static_cast<size_t>(count), sizeof(int)));
  const void **data = reinterpret_cast<const void **>(R_alloc(static_cast<size_t>(count), sizeof(void *)));
  // Each column in turn: its type first, so that a length is only asked
  // of a vector; then its length, the first column's for all.
  R_xlen_t n = 0;
  for (int c = 0; c < count; ++c) {
    SEXP column = VECTOR_ELT(columns, c);
    types[c] = TYPEOF(column);
    data[c] = kivund::column_data(column);
    if (c == 0) {
      n = XLENGTH(column);
      if (n >= INT32_MAX) kivund::internal_error("INTERNAL ERROR: group_ids called on a long vector.");
    } else if (XLENGTH(column) != n) {
      kivund::internal_error("INTERNAL ERROR: group_ids called with columns of unequal lengths.");
    }
  }
  SEXP code_vector = PROTECT(Rf_allocVector(INTSXP, n));
  int *code = INTEGER(code_vector);
  R_xlen_t groups = 0;
  if (count > 1) {
    groups = kivund::number_rows(kivund::many_columns{count, types, data}, n, code);
  } else if (types[0] == REALSXP) {
    groups = kivund::number_rows(kivund::one_column<double>{static_cast<const double *>(data[0])}, n, code);
  } else if (types[0] == STRSXP) {
    groups = kivund::number_rows(kivund::one_column<SEXP>{static_cast<const SEXP *>(data[0])}, n, code);
  } else {
    groups = kivund::number_rows(kivund::one_column<int>{static_cast<const int *>(data[0])}, n, code);
  }
  // Groups are numbered as they first appear: group g's first row is where
  // the codes first reach g.
  SEXP rows_vector = PROTECT(Rf_allocVector(INTSXP, groups));
  int *rows = INTEGER(rows_vector);
  int next = 1;
  for (R_xlen_t i = 0; i < n && next <= groups; ++i) {
    if (code[i] == next) rows[next++ - 1] = static_cast<int>(i + 1);
  }
  const char *names[] = {"code", "rows", ""};
  SEXP out = PROTECT(Rf_mkNamed(VECSXP, names));
  SET_VECTOR_ELT(out, 0, code_vector);
  SET_VECTOR_ELT(out, 1, rows_vector);
  UNPROTECT(3);
  return out;
}

}  // extern "C"
