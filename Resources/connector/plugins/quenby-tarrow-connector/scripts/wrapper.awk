# The status-line wrapper's work, from Claude Code's status-line input on standard input:
# while the plug-in is installed and the input carries rate limits, writes the connector state
# to ENVIRON["TARROW_OUT"] (empty: nowhere to write) and has it renamed to
# ENVIRON["TARROW_STATE"]; runs the user's own status-line command, if any, with the same
# input, its output going straight out, and exits with its status.
BEGIN {
    input = jslurp("-")
    registry = jslurp(ENVIRON["TARROW_REGISTRY"])
    written = ENVIRON["TARROW_OUT"] != "" && index(registry, "\"quenby-tarrow-connector@quenby-tarrow\"") > 0 &&
        jparse("in", input) && state()
    # The paths reach the shell through the environment, never inside the command's text.
    rename = "mv -f \"$TARROW_OUT\" \"$TARROW_STATE\" 2>/dev/null"
    command = jparse("saved", jslurp(ENVIRON["TARROW_SAVED"])) ? previous() : ""
    if (command == "") {
        if (written) system("exec " rename)
        exit
    }
    # A new reading is renamed into place by the shell that runs the user's status line, first:
    # one shell fewer to start at every refresh that brings one.
    # The user's status line runs in a subshell (its `exit` ends only that) and whatever of the
    # input it left unread is read after it, by the shell's own `read`: awk never writes into a
    # pipe nobody reads, which would end it by SIGPIPE instead of with the status line's status.
    command = "(\n" command "\n)\ns=$?\nwhile IFS= read -r _; do :; done\nexit $s"
    if (written) command = rename "\n" command
    printf "%s", input | command
    exit close(command)
}

function state(    limits, window, i, entry, entries, t, writer, cwd, body, at, kept) {
    limits = "in" SUBSEP "rate_limits"
    if (jtype(limits) != "o") return
    entries = ""
    for (i = 1; i <= JN[limits]; i++) {
        window = limits SUBSEP JKEY[limits, i]
        if (jtype(window) != "o") continue
        entry = "{\"kind\":\"" JKEY[limits, i] "\""
        if (jtype(window SUBSEP "used_percentage") == "n") entry = entry ",\"percentUsed\":" jraw(window SUBSEP "used_percentage")
        t = jtype(window SUBSEP "resets_at")
        if (t == "n" || t == "s") entry = entry ",\"resetsAt\":" jraw(window SUBSEP "resets_at")
        entries = entries (entries == "" ? "" : ",") entry "}"
    }
    if (entries == "") return
    writer = ""
    if (jtype("in" SUBSEP "session_id") == "s") writer = "\"sessionId\":" jraw("in" SUBSEP "session_id")
    cwd = "in" SUBSEP "cwd"
    if (jtype(cwd) != "s") cwd = "in" SUBSEP "workspace" SUBSEP "current_dir"
    if (jtype(cwd) == "s") writer = writer (writer == "" ? "" : ",") "\"cwd\":" jraw(cwd)
    body = "\"version\":" version() ",\"session\":{\"rateLimits\":[" entries "]},\"writer\":{" writer "}}\n"
    at = now()
    # The same reading again within a minute leaves the file as it is: no rename at most
    # refreshes, and no change for Tarrow to read.
    kept = jslurp(ENVIRON["TARROW_STATE"])
    if (match(kept, /^[{]"at":[0-9]+,/) && substr(kept, RLENGTH + 1) == body && substr(kept, 7, RLENGTH - 7) + 60000 > at + 0)
        return
    printf "{\"at\":%s,%s", at, body > ENVIRON["TARROW_OUT"]
    close(ENVIRON["TARROW_OUT"])
    return 1
}

# Milliseconds since 1970, to the second: srand() seeds from the clock and hands back the
# seed before, which spares starting `date` at every refresh.
function now(    seconds) {
    srand()
    seconds = srand()
    if (seconds < 1000000000) {
        "date +%s" | getline seconds
        close("date +%s")
    }
    return sprintf("%d000", seconds)
}

function previous(    line, type, command, text) {
    line = "saved" SUBSEP "previous"
    type = line SUBSEP "type"
    command = line SUBSEP "command"
    if (jtype(type) != "s" || jdecode(type) != "command" || jtype(command) != "s") return ""
    text = jdecode(command)
    # Never the wrapper itself, which would run itself for ever.
    return index(text, "/quenby-tarrow-connector/scripts/statusline.sh") ? "" : text
}
