#!/bin/sh
# Runs a command on a virtual X screen of its own: virtual_screen.sh WxH COMMAND...
# Xvfb picks a free display number itself (-displayfd), so parallel runs never
# race for one the way a number guessed from lock files can. -noreset keeps
# the server from resetting when its last client leaves, which would refuse
# a client that connects just then.
size=$1
shift
dir=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${size}x24" 3>"$dir/display" 2>"$dir/log" &
server=$!
for i in $(seq 600); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if ! [ -s "$dir/display" ]; then
  echo "virtual_screen.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  kill "$server" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY
"$@"
status=$?
kill "$server"
wait "$server"
rm -rf "$dir"
exit $status
