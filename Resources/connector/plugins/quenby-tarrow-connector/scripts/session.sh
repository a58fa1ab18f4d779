#!/bin/sh
# Claude Code runs this when a session starts, at each prompt and when a reply ends. It
# announces the session to Tarrow with session-<id>.json in the connector folder and, at the
# start, points the status line at the wrapper or puts the user's own back, as the user chose
# in Tarrow, leaving what that says for Tarrow to show. It prints nothing (a hook's output would join the conversation) and never fails
# the session.
root=${CLAUDE_PLUGIN_ROOT:-$(cd "$(dirname "$0")/.." && pwd)}
dir=$HOME/.local/share/Tarrow/connector
[ -d "$dir" ] || mkdir -p "$dir" 2>/dev/null || exit 0

at=$(date +%s%3N 2>/dev/null)
case $at in '' | *[!0-9]*) at=$(date +%s)000 ;; esac
tmp=$dir/.session.$$.tmp
announced=$(TARROW_AT=$at TARROW_OUT=$tmp TARROW_MANIFEST=$root/.claude-plugin/plugin.json LC_ALL=C \
    awk -f "$root/scripts/json.awk" -f "$root/scripts/manifest.awk" -f "$root/scripts/session.awk" 2>/dev/null)
# The id first: it holds no space, whatever the event's name holds.
id=${announced%% *}
event=${announced#* }
if [ -n "$announced" ] && [ -f "$tmp" ]; then
    mv -f "$tmp" "$dir/session-$id.json" 2>/dev/null
fi
rm -f "$tmp" 2>/dev/null

# What the status-line script says (where it kept a file it took aside, why it couldn't put the
# user's line back) would go nowhere from a hook: it is left for Tarrow as a notice, one file
# each in its notices folder, which the app shows until the user dismisses it.
if [ "$event" = SessionStart ]; then
    said=$(sh "$root/scripts/statusline-setting.sh" auto 2>&1 >/dev/null)
    notices=$HOME/.local/share/Tarrow/notices
    # What stays true (a line that can't come back) is said at every start: once is enough
    # while the user hasn't read it.
    for waiting in "$notices"/*.txt; do
        [ -f "$waiting" ] && [ "$(cat "$waiting" 2>/dev/null)" = "$said" ] && said= && break
    done
    if [ -n "$said" ]; then
        notice=$notices/.$at-$$.tmp
        { [ -d "$notices" ] || mkdir -p "$notices"; } 2>/dev/null &&
            printf '%s\n' "$said" >"$notice" 2>/dev/null && mv -f "$notice" "$notices/$at-$$.txt" 2>/dev/null
        rm -f "$notice" 2>/dev/null
    fi
fi
exit 0
