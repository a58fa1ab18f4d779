# Claude Code's "statusLine" setting, changed as little as the text allows so that it can be
# put back byte for byte. ENVIRON gives:
#   TARROW_MODE      on: point the setting at the wrapper; off: put the user's own back;
#                    auto: on when the connector's options.json says "planLimits": true
#   TARROW_SETTINGS  settings.json's text is read from here; TARROW_EXISTS is 1 when it exists
#   TARROW_READ      where the text read is kept as it was, for the caller's later comparisons
#   TARROW_EMPTY_IS_OBJECT  1 when an empty file was left so long that it stands for {}
#   TARROW_CONNECTOR the connector folder, which keeps the user's own setting as "on" saved it
#                    ({"file": bool[, "previous": value]}) in a copy named by the wrapper's key
#   TARROW_HAS_COPY  1 when this settings file's own copy is there
#   TARROW_SETTINGS_FILE  the settings file's real path, which its copy names ("settings"), so
#                    that an uninstall finds every file a wrapper stands in
#   TARROW_OPTIONS   the connector's options.json
#   TARROW_COMMAND   the wrapper's command ("on"), which ends with this settings file's key
#   TARROW_NEW_SETTINGS, TARROW_NEW_SAVED  where changed texts are written; the new settings
#                    text also to TARROW_WRITTEN, which the caller keeps to know its own file by
#   TARROW_MAX_BYTES the most a settings file may hold
# Prints what the caller has to do: none, write (both new files, the saved one to become this
# file's copy), restore (new settings), delete (remove settings.json), forget (remove this
# file's copy); restore and delete are followed by the name of the copy they read, and so is
# unusable, where that copy isn't a JSON object and the user's own setting can't come back;
# larger where the new settings text would hold more than TARROW_MAX_BYTES (nothing written).
# A copy outlives a restore or a delete: a save of the wrapper by another program may still
# come, and only a later run that finds the user's own setting in place forgets it. A
# settings file that does not parse as a JSON object is never changed: when there is
# something to do, it prints why instead (empty, deep, invalid). A byte-order mark before the
# JSON stays in front of it.
BEGIN {
    mode = ENVIRON["TARROW_MODE"]
    if (mode == "auto") mode = planLimits() ? "on" : "off"
    exists = ENVIRON["TARROW_EXISTS"] == "1"
    text = exists ? jslurp(ENVIRON["TARROW_SETTINGS"]) : "{}"
    if (exists) {
        printf "%s", text > ENVIRON["TARROW_READ"]
        close(ENVIRON["TARROW_READ"])
    }
    if (text == "" && ENVIRON["TARROW_EMPTY_IS_OBJECT"] == "1") text = "{}"
    bom = substr(text, 1, 3) == "\357\273\277" ? substr(text, 1, 3) : ""
    text = substr(text, length(bom) + 1)
    refused = jparse("s", text) && JT["s"] == "o" ? "" : why()
    line = "s" SUBSEP "statusLine"
    if (mode == "on") print (refused != "" ? refused : on())
    else print off()
    exit
}

# Why the settings text is no JSON object. Claude Code's files hold none of these shapes.
function why() {
    if (bom text == "") return "empty"
    if (JDEEP) return "deep"
    return "invalid"
}

function planLimits(    key) {
    key = "o" SUBSEP "planLimits"
    return jparse("o", jslurp(ENVIRON["TARROW_OPTIONS"])) && jtype(key) == "t"
}

function ours(    command) {
    command = line SUBSEP "command"
    return jtype(line) == "o" && jtype(command) == "s" &&
        index(jdecode(command), "/quenby-tarrow-connector/scripts/statusline.sh") > 0
}

# The name of the copy the wrapper in place stands in for: the one its key names, or the one
# copy of earlier versions, whose wrapper carried no key.
function copyName(    command) {
    command = jdecode(line SUBSEP "command")
    if (match(command, /\/scripts\/statusline\.sh' [0-9a-f]+$/))
        return "statusline-" substr(command, RSTART + length("/scripts/statusline.sh' ")) ".json"
    return "statusline.json"
}

function splice(from, to, with) { return substr(text, 1, from - 1) with substr(text, to) }

function on(    value, command, type, first, key, saved) {
    if (ours()) return "none"
    command = line SUBSEP "command"
    type = line SUBSEP "type"
    value = "{\"type\": \"command\", \"command\": " jquote(ENVIRON["TARROW_COMMAND"]) "}"
    if (jtype(line) == "o" && jtype(type) == "s" && jdecode(type) == "command" && jtype(command) == "s") {
        # The user's own object with only its command changed keeps its padding and the rest.
        value = substr(text, JS[line], JS[command] - JS[line]) jquote(ENVIRON["TARROW_COMMAND"]) \
            substr(text, JE[command], JE[line] - JE[command])
    }
    saved = "{\"file\": " (exists ? "true" : "false") ", \"settings\": " jquote(ENVIRON["TARROW_SETTINGS_FILE"])
    if (line in JT) {
        saved = saved ", \"previous\": " jraw(line)
        changed = splice(JS[line], JE[line], value)
    } else if (JN["s"] > 0) {
        # Before the first member, followed by the spacing that preceded it: removing the
        # member up to the next key takes out exactly this.
        key = JKS["s" SUBSEP JKEY["s", 1]]
        changed = splice(key, key, "\"statusLine\": " value "," substr(text, JS["s"] + 1, key - JS["s"] - 1))
    } else {
        changed = splice(JS["s"] + 1, JS["s"] + 1, "\"statusLine\": " value)
    }
    if (!save(bom changed)) return "larger"
    printf "%s", saved "}\n" > ENVIRON["TARROW_NEW_SAVED"]
    close(ENVIRON["TARROW_NEW_SAVED"])
    return "write"
}

# Writes the new settings text; fails, writing nothing, where it would be larger than a
# settings file may be.
function save(changed,    file) {
    if (length(changed) > ENVIRON["TARROW_MAX_BYTES"] + 0) return 0
    file = ENVIRON["TARROW_NEW_SETTINGS"]
    printf "%s", changed > file
    close(file)
    file = ENVIRON["TARROW_WRITTEN"]
    printf "%s", changed > file
    close(file)
    return 1
}

function off(    copied, copy, previous, i, n, at, changed) {
    copied = ENVIRON["TARROW_HAS_COPY"] == "1"
    if (refused != "") return copied ? refused : "none"
    if (!exists || !ours()) return copied ? "forget" : "none"
    copy = copyName()
    # Read, a named pipe would hold the run for ever: only a regular file is opened.
    if (system("test -f \"$TARROW_CONNECTOR/" copy "\"") != 0) return "unusable " copy
    if (!jparse("v", jslurp(ENVIRON["TARROW_CONNECTOR"] "/" copy)) || JT["v"] != "o") return "unusable " copy
    previous = "v" SUBSEP "previous"
    if (previous in JT) {
        changed = splice(JS[line], JE[line], jraw(previous))
    } else {
        n = JN["s"]
        for (i = 1; i <= n; i++)
            if (JKEY["s", i] == "statusLine") at = i
        if (n == 1) changed = splice(JKS[line], JE[line], "")
        else if (at < n) changed = splice(JKS[line], JKS["s" SUBSEP JKEY["s", at + 1]], "")
        else changed = splice(JE["s" SUBSEP JKEY["s", at - 1]], JE[line], "")
        if (jtype("v" SUBSEP "file") == "f" && changed ~ /^[ \t\r\n]*[{][ \t\r\n]*[}][ \t\r\n]*$/) return "delete " copy
    }
    if (!save(bom changed)) return "larger"
    return "restore " copy
}
