// Rows numbered by the group their values in some columns put them in,
// groups numbered in the order they first appear: the grouping behind
// rebin_weeks(), found with a hash table of the groups' first rows.
//
// Values are compared as stored: integers and logicals by value, doubles by
// value with every NA alike, every other NaN alike and -0 as 0, strings by
// their cached CHARSXP. Two strings of the same text in different
// encodings are two CHARSXPs, so they can end up in two groups; the R
// layer checks the groups' first values and merges such groups itself.

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kivund.h"

namespace kivund {
namespace {

// At most this many columns are grouped natively; the R layer groups by
// more itself.
constexpr int max_key_columns = 16;

struct key_columns {
  int count = 0;
  int types[max_key_columns] = {0};
  const void *data[max_key_columns] = {nullptr};

  // The stored bits of column c at row i, as compared.
  uint64_t bits(int c, R_xlen_t i) const {
    switch (types[c]) {
      case INTSXP:
      case LGLSXP:
        return static_cast<uint32_t>(static_cast<const int *>(data[c])[i]);
      case REALSXP: {
        double v = static_cast<const double *>(data[c])[i];
        if (std::isnan(v))
          v = R_IsNA(v) ? NA_REAL : R_NaN;
        else if (v == 0)
          v = 0;  // -0 is 0
        uint64_t out = 0;
        std::memcpy(&out, &v, sizeof out);
        return out;
      }
      default:
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(static_cast<const SEXP *>(data[c])[i]));
    }
  }

  uint64_t hash(R_xlen_t i) const {
    uint64_t h = 0x9E3779B97F4A7C15u;
    for (int c = 0; c < count; ++c) {
      // splitmix64's finaliser over the running hash and the value.
      uint64_t z = h ^ bits(c, i);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      h = z ^ (z >> 31);
    }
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
R_xlen_t find_slot(const key_columns &keys, const int *slots, R_xlen_t mask, R_xlen_t i) {
  R_xlen_t at = static_cast<R_xlen_t>(keys.hash(i) & static_cast<uint64_t>(mask));
  while (slots[at] != 0 && !keys.same(slots[at] - 1, i)) at = (at + 1) & mask;
  return at;
}

}  // namespace
}  // namespace kivund

extern "C" {

// list(code, rows): for each row the 1-based number of its group, groups
// numbered in the order they first appear, and each group's first row.
// `columns`: a list of at most 16 integer, logical, double or character
// vectors of one length, shorter than the largest integer.
SEXP group_ids(SEXP columns) {
  if (TYPEOF(columns) != VECSXP || XLENGTH(columns) < 1 || XLENGTH(columns) > kivund::max_key_columns)
    kivund::internal_error("INTERNAL ERROR: group_ids called without a list of 1 to 16 columns.");
  kivund::key_columns keys;
  keys.count = static_cast<int>(XLENGTH(columns));
  const R_xlen_t n = XLENGTH(VECTOR_ELT(columns, 0));
  if (n >= INT32_MAX) kivund::internal_error("INTERNAL ERROR: group_ids called on a long vector.");
  for (int c = 0; c < keys.count; ++c) {
    SEXP column = VECTOR_ELT(columns, c);
    keys.types[c] = TYPEOF(column);
    if (XLENGTH(column) != n) kivund::internal_error("INTERNAL ERROR: group_ids called with columns of unequal lengths.");
    switch (keys.types[c]) {
      case INTSXP:
        keys.data[c] = INTEGER_RO(column);
        break;
      case LGLSXP:
        keys.data[c] = LOGICAL_RO(column);
        break;
      case REALSXP:
        keys.data[c] = REAL_RO(column);
        break;
      case STRSXP:
        keys.data[c] = STRING_PTR_RO(column);
        break;
      default:
        kivund::internal_error("INTERNAL ERROR: group_ids called with a column it can't compare.");
    }
  }
  SEXP code_vector = PROTECT(Rf_allocVector(INTSXP, n));
  int *code = INTEGER(code_vector);
  // The table grows as groups come, kept at most half full.
  R_xlen_t size = 1024, groups = 0;
  PROTECT_INDEX table_index;
  SEXP table = Rf_allocVector(INTSXP, size);
  PROTECT_WITH_INDEX(table, &table_index);
  int *slots = INTEGER(table);
  std::memset(slots, 0, sizeof(int) * size);
  for (R_xlen_t i = 0; i < n; ++i) {
    const R_xlen_t at = kivund::find_slot(keys, slots, size - 1, i);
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
        if (old[s] != 0) fresh[kivund::find_slot(keys, fresh, size - 1, old[s] - 1)] = old[s];
      }
      REPROTECT(table = grown, table_index);
      slots = fresh;
    }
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
  UNPROTECT(4);
  return out;
}

}  // extern "C"
