# Sourced by the end-to-end tests in terminals: eventually WHAT COMMAND... polls COMMAND every
# 50 ms for up to 10 s and returns once it holds; otherwise it calls the caller's `fail` with
# "timed out waiting for WHAT".
eventually() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for $what"
}
