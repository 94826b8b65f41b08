#!/bin/sh
# Stand-in for the browser that shows a window: records its arguments (NUL-separated) and
# stays open like a browser window until it is killed, two minutes at most. Absolute paths:
# the program may run it with a PATH that holds nothing else.
kayit="${KONSOL_TARAYICI_KAYIT:?KONSOL_TARAYICI_KAYIT is not set}/$$.args"
printf '%s\0' "$0" "$@" > "$kayit.tmp" && /bin/mv "$kayit.tmp" "$kayit"
exec /bin/sleep 120
