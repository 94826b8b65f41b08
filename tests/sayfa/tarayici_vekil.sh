#!/bin/sh
# Stand-in for the browser that shows the console window: records its arguments
# (NUL-separated) and stays open like a browser window until it is killed.
kayit="${KONSOL_TARAYICI_KAYIT:?KONSOL_TARAYICI_KAYIT is not set}/$$.args"
printf '%s\0' "$0" "$@" > "$kayit.tmp" && mv "$kayit.tmp" "$kayit"
exec sleep 86400
