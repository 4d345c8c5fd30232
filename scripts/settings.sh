# Sourced by the project's commands: reads a whole-number setting of the environment and refuses a
# value it cannot use in one line, with status 2, as vantri-browser refuses its own settings.
#   need_count COMMAND NAME WHAT MIN MAX [HINT]
#   e.g. need_count test.sh VANTRI_JOBS "build jobs" 1 1024
need_count() {
  local command=$1 name=$2 what=$3 min=$4 max=$5 hint=${6:-}
  local value=${!name:-}
  [ -z "$value" ] && return 0
  if ! [[ "$value" =~ ^[0-9]{1,9}$ ]] || ((10#$value < min || 10#$value > max)); then
    echo "$command: $name needs a number of $what from $min to $max, not $value${hint:+ ($hint)}" >&2
    exit 2
  fi
}
