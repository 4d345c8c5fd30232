#!/bin/sh
# Runs a test program on a virtual X server, kept up between connections since the tests
# reconnect. Without xvfb-run the program runs as it is and skips what needs a display.
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$@"
fi
exec "$@"
