# The announcement of one session, from the hook's input on standard input. Writes
# {"sessionId","version","at","cwd"} to ENVIRON["TARROW_OUT"] and prints the session id, then
# the hook's event. A session id that could not name a file is refused.
BEGIN {
    if (!jparse("in", jslurp("-")) || JT["in"] != "o") exit
    id = "in" SUBSEP "session_id"
    if (jtype(id) != "s" || jdecode(id) !~ /^[A-Za-z0-9_-]+$/) exit
    cwd = "in" SUBSEP "cwd"
    text = "{\"sessionId\":" jraw(id) ",\"version\":" version() ",\"at\":" ENVIRON["TARROW_AT"]
    if (jtype(cwd) == "s") text = text ",\"cwd\":" jraw(cwd)
    printf "%s\n", text "}" > ENVIRON["TARROW_OUT"]
    close(ENVIRON["TARROW_OUT"])
    event = "in" SUBSEP "hook_event_name"
    print jdecode(id), (jtype(event) == "s" ? jdecode(event) : "-")
    exit
}
