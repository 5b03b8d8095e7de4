# timed LABEL COMMAND...: runs COMMAND, then prints how long it took, on the clock and in CPU time
# (user and system, of every process it waited for). On a loaded machine the clock time grows with
# the other work while the CPU time stays about what the step itself costs: half of it is about
# what the step takes on two free cores, where it keeps both busy.
timed() {
  local label=$1; shift
  local start=$SECONDS ticks
  ticks=$(children_cpu_ticks)
  "$@"
  echo "== $label took $((SECONDS - start)) s" \
       "(CPU $((($(children_cpu_ticks) - ticks) / $(getconf CLK_TCK))) s)" >&2
}

# The user and system time of this shell's finished children (fields 16 and 17 of its stat).
children_cpu_ticks() {
  local fields
  read -ra fields </proc/$$/stat
  echo $((fields[15] + fields[16]))
}
