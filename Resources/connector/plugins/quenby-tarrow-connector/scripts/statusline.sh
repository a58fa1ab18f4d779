#!/bin/sh
# Claude Code's status line while the user lets Tarrow read plan limits. Claude Code gives
# the status line the session's rate limits (only with a claude.ai sign-in, and only after
# the first reply); while the plug-in is installed they are kept in the connector's
# state.json, never erased by an input without them. The user's own status line runs with
# the same input and its output is shown as it is. It runs at every refresh of the status
# line, so this shell turns into awk instead of waiting for it, and awk starts nothing but
# the user's status line, and `mv` when the reading changed.
case $0 in */*) root=${0%/*}/.. ;; *) root=.. ;; esac
dir=$HOME/.local/share/Tarrow/connector
[ -d "$dir" ] || mkdir -p "$dir" 2>/dev/null
# awk cannot recover from a file it fails to open: where the folder takes no new file, no
# reading is kept and the user's status line still shows.
out=$dir/.state.$$.tmp
[ -d "$dir" ] && [ -w "$dir" ] || out=
# The user's own line, as the setting script kept it for the settings file whose key it gave
# this command; a command of earlier versions gives none and reads the one copy they kept.
case $1 in
    '' | *[!0-9a-f]*) saved=$dir/statusline.json ;;
    *) saved=$dir/statusline-$1.json ;;
esac
# Read, a named pipe would hold every refresh: only a regular file is.
[ -f "$saved" ] || saved=/dev/null
TARROW_OUT=$out TARROW_STATE=$dir/state.json TARROW_MANIFEST=$root/.claude-plugin/plugin.json \
    TARROW_SAVED=$saved TARROW_REGISTRY=${CLAUDE_CONFIG_DIR:-$HOME/.claude}/plugins/installed_plugins.json \
    LC_ALL=C exec awk -f "$root/scripts/json.awk" -f "$root/scripts/manifest.awk" -f "$root/scripts/wrapper.awk"
