#!/usr/bin/env bash
# dosStep (scripts/dos-step), the STEP that run-dos and web/run put into
# DOSBox's autoexec line: what passes as it stands, the default, and what is
# refused with status 2 and the caller's message before it can reach the
# line (a second command after a space, a line break or a separator).
set -uo pipefail
source "$1"
passed=0 failed=0

# step ARGS... -> "status|step|message" from a shell of its own.
outcome() {
  local err out status
  err=$(mktemp)
  out=$(dosStep "who" "$@" 2>"$err"; printf '%s' "$step")
  status=$?
  printf '%s|%s|%s' "$status" "$out" "$(cat "$err")"
  rm -f "$err"
}

expect() {
  local want=$1 got
  shift
  got=$( (outcome "$@") )
  if [[ "$got" == "$want" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'dosStep %q: got "%s", want "%s"\n' "$*" "$got" "$want" >&2
  fi
}

# Passes as it stands.
expect "0|0.05|" 0.05
expect "0|-1|" -1
expect "0|+.25e-1|" +.25e-1
expect "0|-INF|" -INF
expect "0|+NAN|" +NAN
expect "0|abc|" abc          # ZOL3D.COM refuses it, with its note
expect "0||" ""              # empty: ZOL3D.COM refuses it too
# None given: 0.05; further arguments are not looked at.
expect "0|0.05|"
expect "0|0.1|" 0.1 "x y"
# Refused: anything that could add to the autoexec line.
for bad in "0.05 exit" $'0.05\nexit' "0.05;exit" "0.05&" "0.05|more" "1/2" "0,05" "\$x" "0.05>NUL" " 0.05"; do
  expect "2||who: STEP must be a number, not '$bad'" "$bad"
done

echo "dos-step: $passed passed, $failed failed"
(( failed == 0 ))
