# shellcheck shell=bash disable=SC2034 # the positions are for the scripts that source this
# Finding processes in /proc, for the scripts that end what they started. Sourced.

# Positions in the array that proc_stat_fields fills, which starts at the stat file's
# third field.
proc_stat_state=0
proc_stat_parent=1
proc_stat_session=3

# The fields after the name in the stat file $1 (of a process or a thread), into the
# array named $2. The name may hold blanks, parentheses and newlines, and is written into
# the file as it is: it ends at the last ')' of the whole file. Builtins only, so that a
# script can look without starting a process.
proc_stat_fields() {
  local proc_stat_content=""
  IFS= read -r -d '' proc_stat_content 2>/dev/null <"$1" || true
  [[ "$proc_stat_content" == *")"* ]] || return 1
  read -r -a "$2" <<<"${proc_stat_content##*)}"
}

# Whether process $1 runs: any of its threads. It shows Z (or X) as soon as its main
# thread has ended, while the others may still run. Builtins only.
proc_runs() {
  local proc_runs_task proc_runs_fields
  proc_stat_fields "/proc/$1/stat" proc_runs_fields || return 1
  [[ "${proc_runs_fields[proc_stat_state]}" == [ZX] ]] || return 0
  for proc_runs_task in "/proc/$1/task/"[0-9]*/stat; do
    proc_stat_fields "$proc_runs_task" proc_runs_fields &&
      [[ "${proc_runs_fields[proc_stat_state]}" != [ZX] ]] && return 0
  done
  return 1
}

# The processes that have the variable $1 (NAME=VALUE) in their environment, one pid a
# line. Any thread's environment counts: a process's own is gone once its main thread has
# ended, and an ended process has none.
proc_with_environment() {
  local environ pid
  local -A seen=()
  for environ in $(grep -lzxF -- "$1" /proc/[0-9]*/task/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%%/*}
    [ -n "${seen[$pid]:-}" ] || echo "$pid"
    seen[$pid]=1
  done
}
