#!/usr/bin/env bash
# tool-service.sh <folder> <program> [arguments...]
# Runs a Windows test program (under Wine) with some of the build machine's
# programs within its reach (openssl, and bsdtar and curl, which Windows
# ships): the program finds <folder> in TALVERO_TOOL_SERVICE (as a path of
# drive Z:, the root of the file system) and leaves a call there as <n>.call,
# whose first line names a folder below <folder>, whose second line names the
# program and whose other lines are its arguments, one a line. This script
# runs the program in that folder and answers with <n>.out (standard output),
# <n>.err and, last, <n>.rc (the exit code). It runs nothing but those
# programs, and only below <folder>, which it makes afresh and removes at the
# end. Exits with the program's exit code.
set -u
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder" || exit 1

answer() {
  local call=$1 n=${1%.call} lines rc
  mapfile -t lines <"$call"
  rm -f "$call"
  case "${lines[0]:-}" in
    "" | /* | *..*) echo "tool-service: refused the folder '${lines[0]:-}'" >"$n.err"; rc=2 ;;
    *)
      case "${lines[1]:-}" in
        openssl | bsdtar | curl)
          (cd "$folder/${lines[0]}" && exec "${lines[1]}" "${lines[@]:2}") >"$n.out" 2>"$n.err"
          rc=$?
          ;;
        *) echo "tool-service: refused the program '${lines[1]:-}'" >"$n.err"; rc=2 ;;
      esac
      ;;
  esac
  echo "$rc" >"$n.rc.part" && mv "$n.rc.part" "$n.rc"
}

# Answers until this script ends (also when it is killed: $$ is this
# script's own process in the background loop too); between looks it waits on
# a pipe nothing writes to, a wait that starts no process.
serve() {
  local call pause
  exec {pause}<> <(:)
  while kill -0 $$ 2>/dev/null; do
    for call in "$folder"/*.call; do
      [ -e "$call" ] && answer "$call"
    done
    read -r -t 0.01 -u "$pause" || true
  done
}

serve &
server=$!
rc=0
TALVERO_TOOL_SERVICE="Z:$folder" "$@" || rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$folder"
exit "$rc"
