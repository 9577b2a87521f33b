// Weak references for the R layer, which has none of its own: a record
// that lives exactly as long as an object that other code holds.

#include "kivund.h"

// A weak reference from `key` (an environment) to `value`: the value stays
// reachable while something else keeps the key alive, and becomes NULL once
// a garbage collection finds the key unreachable.
SEXP weak_reference(SEXP key, SEXP value) {
  if (TYPEOF(key) != ENVSXP) kivund::internal_error("INTERNAL ERROR: weak_reference() takes an environment");
  return R_MakeWeakRef(key, value, R_NilValue, FALSE);
}

// The value of a weak reference (or of none, NULL), or NULL once its key
// has been collected.
SEXP weak_reference_value(SEXP reference) {
  if (reference == R_NilValue) return R_NilValue;
  return R_WeakRefValue(reference);
}
