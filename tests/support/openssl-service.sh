#!/usr/bin/env bash
# openssl-service.sh <folder> <program> [arguments...]
# Runs a Windows test program (under Wine) with the build machine's openssl
# within its reach: the program finds <folder> in TALVERO_OPENSSL_SERVICE (as a
# path of drive Z:, the root of the file system) and leaves a call there as
# <n>.call, whose first line names a folder below <folder> and whose other
# lines are openssl's arguments, one a line. This script runs openssl in that
# folder and answers with <n>.out (standard output), <n>.err and, last, <n>.rc
# (the exit code). It runs nothing but openssl, and only below <folder>, which
# it makes afresh and removes at the end. Exits with the program's exit code.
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
    "" | /* | *..*) echo "openssl-service: refused the folder '${lines[0]:-}'" >"$n.err"; rc=2 ;;
    *)
      (cd "$folder/${lines[0]}" && exec openssl "${lines[@]:1}") >"$n.out" 2>"$n.err"
      rc=$?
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
TALVERO_OPENSSL_SERVICE="Z:$folder" "$@" || rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$folder"
exit "$rc"
