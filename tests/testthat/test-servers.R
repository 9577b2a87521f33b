# The throwaway database servers of tools/with-postgres.sh and
# tools/with-mariadb.sh: a server that fails to start shows its logs and is
# started once more before the run fails. A stand-in for one of the
# server's programs, found first, makes the first start fail, or every
# start, and runs the real program otherwise. The scripts sit beside the
# tests in a checkout only: this skips in R CMD check's copy of the tests.

server_script <- function(name) {
  skip_databases()
  script <- test_path("..", "..", "tools", name)
  skip_if_not(file.exists(script), "no tools/ beside the tests")
  skip_on_os("windows")
  skip_if_not(nzchar(Sys.which("python3")), "no python3 to find a free port")
  normalizePath(script)
}

# Runs `bash script` on a command that prints the port it was given, with
# a stand-in for the program `name` (whose real one is `real`): a shell
# script that counts its calls and runs the lines `failing` on those that
# `fails_on` (a shell condition on $call) picks, the real program
# otherwise. The stand-in lies in a folder of its own, which the server's
# user (postgres or mysql, when the scripts run as root) can read, and
# which `env_for(folder)` puts before the real programs; `prepare(folder)`
# adds what else the folder needs. The script's status, what it printed,
# and how often the stand-in was called.
run_with_stand_in <- function(script, name, real, failing, fails_on, env_for,
                              prepare = function(folder) NULL) {
  folder <- tempfile("kivund-stand-in-", tmpdir = dirname(tempdir()))
  dir.create(folder)
  on.exit(unlink(folder, recursive = TRUE))
  Sys.chmod(folder, "755")
  calls <- file.path(folder, "calls")
  file.create(calls)
  Sys.chmod(calls, "666", use_umask = FALSE)
  stand_in <- file.path(folder, name)
  writeLines(c("#!/bin/sh", sprintf("echo x >> '%s'", calls),
               sprintf("call=$(wc -l < '%s')", calls), sprintf("if %s; then", fails_on), failing,
               "fi", sprintf("exec '%s' \"$@\"", real)),
             stand_in)
  Sys.chmod(stand_in, "755", use_umask = FALSE)
  prepare(folder)
  env <- env_for(folder)
  command <- c("sh", "-c", "echo \"command ran on port $KIVUND_MARIADB_PORT$KIVUND_PG_PORT\"")
  out <- suppressWarnings(system2("bash", shQuote(c(script, command)), stdout = TRUE, stderr = TRUE,
                                  env = paste0(names(env), "=", shQuote(env))))
  list(status = if (is.null(attr(out, "status"))) 0L else attr(out, "status"),
       output = paste(out, collapse = "\n"), calls = length(readLines(calls)))
}

# The first start fails and the second starts the server, or both fail and
# the command never runs; each failure shows the log lines `shown` names.
expect_started_once_more <- function(ran, starts, shown) {
  for (line in shown) expect_match(ran$output, line, fixed = TRUE)
  expect_match(ran$output, "the server did not start (attempt 1 of 2)", fixed = TRUE)
  if (starts) {
    expect_identical(ran$status, 0L, label = ran$output)
    expect_match(ran$output, "command ran on port [0-9]+")
  } else {
    expect_false(ran$status == 0L)
    expect_match(ran$output, "the server did not start (attempt 2 of 2)", fixed = TRUE)
    expect_false(grepl("command ran", ran$output, fixed = TRUE))
  }
}

test_that("a MariaDB server whose installer fails shows its logs and starts once more", {
  script <- server_script("with-mariadb.sh")
  real <- Sys.which(c("mariadb-install-db", "mysql_install_db"))
  real <- real[nzchar(real)]
  skip_if(length(real) == 0L, "no MariaDB server installed")
  # As on a fresh machine: the installer's server writes why it failed to
  # the server's log, and the installer says only that it failed.
  failing <- c(
    "  log=$(sed -n 's/^log-error=//p' \"${1#--defaults-file=}\")",
    "  echo \"stand-in: the system tables could not be created (call $call)\" >> \"$log\"",
    "  echo 'Installation of system tables failed!'",
    "  exit 1"
  )
  on_path <- function(folder) c(PATH = paste0(folder, ":", Sys.getenv("PATH")))
  first <- run_with_stand_in(script, "mariadb-install-db", real[[1]], failing,
                             "[ \"$call\" -eq 1 ]", on_path)
  expect_started_once_more(first, starts = TRUE, shown = c(
    "Installation of system tables failed!",
    "server.log:\nstand-in: the system tables could not be created (call 1)"))
  expect_identical(first$calls, 2L)
  every <- run_with_stand_in(script, "mariadb-install-db", real[[1]], failing, "true", on_path)
  expect_started_once_more(every, starts = FALSE, shown = c(
    "server.log:\nstand-in: the system tables could not be created (call 1)",
    "server.log:\nstand-in: the system tables could not be created (call 2)"))
  expect_identical(every$calls, 2L)
})

test_that("a PostgreSQL server that fails to start shows its log and starts once more", {
  script <- server_script("with-postgres.sh")
  bins <- Sys.glob("/usr/lib/postgresql/*/bin")
  skip_if(length(bins) == 0L, "no PostgreSQL server installed")
  real <- bins[order(numeric_version(basename(dirname(bins))), decreasing = TRUE)][[1]]
  # The stand-ins and the other program, as it is, in the folder that
  # KIVUND_PG_BIN names.
  in_bin <- function(folder) c(KIVUND_PG_BIN = folder)
  beside <- function(program) function(folder) {
    file.symlink(file.path(real, program), file.path(folder, program))
  }
  # The first start fails where the server writes why (pg_ctl's -l file);
  # pg_ctl's other calls (stop) run as they are.
  pg_ctl_fails <- c(
    sprintf("  case \" $* \" in *\" start \"*) ;; *) exec '%s/pg_ctl' \"$@\" ;; esac", real),
    "  log=; previous=",
    "  for arg in \"$@\"; do [ \"$previous\" = -l ] && log=$arg; previous=$arg; done",
    "  echo \"stand-in: FATAL: could not start (call $call)\" >> \"$log\"",
    "  exit 1"
  )
  first <- run_with_stand_in(script, "pg_ctl", file.path(real, "pg_ctl"), pg_ctl_fails,
                             "[ \"$call\" -eq 1 ]", in_bin, beside("initdb"))
  expect_started_once_more(first, starts = TRUE,
                           shown = "server.log:\nstand-in: FATAL: could not start (call 1)")
  # Every start fails at initdb, which says why on its output.
  initdb_fails <- c("  echo \"stand-in: initdb could not create the cluster (call $call)\"",
                    "  exit 1")
  every <- run_with_stand_in(script, "initdb", file.path(real, "initdb"), initdb_fails, "true",
                             in_bin, beside("pg_ctl"))
  expect_started_once_more(every, starts = FALSE, shown = c(
    "initdb.log:\nstand-in: initdb could not create the cluster (call 1)",
    "initdb.log:\nstand-in: initdb could not create the cluster (call 2)"))
})
