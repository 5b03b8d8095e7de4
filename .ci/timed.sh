# timed LABEL COMMAND...: runs COMMAND, then prints how long it took, on the clock and in CPU time
# (user and system, of every process it waited for). On a loaded machine the clock time grows with
# the other work while the CPU time stays what the step itself costs: half of it is about what the
# step takes on two free cores.
timed() {
  local label=$1; shift
  local start=$SECONDS cpu
  cpu=$(children_cpu_seconds)
  "$@"
  echo "== $label took $((SECONDS - start)) s (CPU $(($(children_cpu_seconds) - cpu)) s)" >&2
}

# The user and system seconds of this shell's finished children (fields 16 and 17 of its stat).
children_cpu_seconds() {
  local fields
  read -ra fields </proc/$$/stat
  echo $(((fields[15] + fields[16]) / $(getconf CLK_TCK)))
}
