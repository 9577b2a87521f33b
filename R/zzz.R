.onLoad <- function(libname, pkgname) {
  register_json_methods_when_loaded()
  # From R 4.3, chooseOpsMethod() lets the week method handle a week meeting
  # a Date (or any other class with Ops methods), so that it can refuse it.
  if (exists("chooseOpsMethod", envir = baseenv(), inherits = FALSE)) {
    for (cls in week_classes) {
      registerS3method("chooseOpsMethod", cls, choose_ops_method_week, envir = baseenv())
    }
  }
}
