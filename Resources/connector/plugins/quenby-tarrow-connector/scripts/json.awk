# A small JSON reader for the plug-in's scripts (POSIX awk; run with LC_ALL=C so that
# offsets count bytes). jparse(doc, text) checks the whole text and records each value under
# its path: the document's name, then each key or 1-based index, joined with SUBSEP.
#   JT[path]  type: o object, a array, s string, n number, t true, f false, z null
#   JS[path]  offset of the value's first byte; JE[path] offset just past its last
#   JN[path]  number of members of an object or array; JKEY[path, i] the i-th key (raw)
#   JKS[path] offset of the opening quote of an object member's key
# JTEXT[doc] keeps the text, so jraw(path) gives a value's exact bytes. Arrays and objects
# nested deeper than 64 levels fail the parse and set JDEEP: awk's own recursion would fail
# with no word first.

function jparse(doc, text,    ok) {
    JTEXT[doc] = text
    J = text
    L = length(text)
    P = 1
    JDEPTH = 0
    JDEEP = 0
    ok = jvalue(doc)
    jspace()
    return ok && P > L
}

function jspace() {
    while (P <= L && index(" \t\n\r", substr(J, P, 1)) > 0) P++
}

function jvalue(path,    c, n, key, start, child) {
    jspace()
    if (P > L) return 0
    c = substr(J, P, 1)
    JS[path] = P
    if ((c == "{" || c == "[") && ++JDEPTH > 64) {
        JDEEP = 1
        return 0
    }
    if (c == "{") {
        JT[path] = "o"
        P++
        n = 0
        jspace()
        if (substr(J, P, 1) == "}") P++
        else for (;;) {
            jspace()
            if (substr(J, P, 1) != "\"") return 0
            start = P
            if (!jstring()) return 0
            key = substr(J, start + 1, P - start - 2)
            jspace()
            if (substr(J, P, 1) != ":") return 0
            P++
            JKEY[path, ++n] = key
            child = path SUBSEP key
            JKS[child] = start
            if (!jvalue(child)) return 0
            jspace()
            c = substr(J, P++, 1)
            if (c == "}") break
            if (c != ",") return 0
        }
        JN[path] = n
        JDEPTH--
    } else if (c == "[") {
        JT[path] = "a"
        P++
        n = 0
        jspace()
        if (substr(J, P, 1) == "]") P++
        else for (;;) {
            if (!jvalue(path SUBSEP (++n))) return 0
            jspace()
            c = substr(J, P++, 1)
            if (c == "]") break
            if (c != ",") return 0
        }
        JN[path] = n
        JDEPTH--
    } else if (c == "\"") {
        JT[path] = "s"
        if (!jstring()) return 0
    } else if (substr(J, P, 4) == "true") {
        JT[path] = "t"
        P += 4
    } else if (substr(J, P, 5) == "false") {
        JT[path] = "f"
        P += 5
    } else if (substr(J, P, 4) == "null") {
        JT[path] = "z"
        P += 4
    } else {
        JT[path] = "n"
        start = P
        while (P <= L && index("+-.0123456789eE", substr(J, P, 1)) > 0) P++
        if (substr(J, start, P - start) !~ /^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?$/) return 0
    }
    JE[path] = P
    return 1
}

# A string from the quote at P; leaves P past its closing quote.
function jstring(    c) {
    P++
    while (P <= L) {
        c = substr(J, P, 1)
        if (c == "\"") {
            P++
            return 1
        }
        if (c == "\\") {
            c = substr(J, P + 1, 1)
            if (c == "u") {
                if (substr(J, P + 2, 4) !~ /^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$/) return 0
                P += 6
            } else if (index("\"\\/bfnrt", c) > 0 && c != "") {
                P += 2
            } else return 0
        } else if (c < " ") {
            return 0
        } else P++
    }
    return 0
}

function jraw(path) { return substr(JTEXT[jdoc(path)], JS[path], JE[path] - JS[path]) }

function jdoc(path,    at) {
    at = index(path, SUBSEP)
    return at ? substr(path, 1, at - 1) : path
}

function jtype(path) { return (path in JT) ? JT[path] : "" }

# The text a string value stands for, escapes resolved (\u as UTF-8).
function jdecode(path,    raw, out, i, c, code, low) {
    raw = jraw(path)
    raw = substr(raw, 2, length(raw) - 2)
    out = ""
    for (i = 1; i <= length(raw); i++) {
        c = substr(raw, i, 1)
        if (c != "\\") {
            out = out c
            continue
        }
        c = substr(raw, ++i, 1)
        if (c == "n") out = out "\n"
        else if (c == "t") out = out "\t"
        else if (c == "r") out = out "\r"
        else if (c == "b") out = out "\b"
        else if (c == "f") out = out "\f"
        else if (c != "u") out = out c
        else {
            code = jhex(substr(raw, i + 1, 4))
            i += 4
            if (code >= 55296 && code < 56320 && substr(raw, i + 1, 2) == "\\u") {
                low = jhex(substr(raw, i + 3, 4))
                if (low >= 56320 && low < 57344) {
                    code = 65536 + (code - 55296) * 1024 + (low - 56320)
                    i += 6
                }
            }
            out = out jutf8(code)
        }
    }
    return out
}

function jhex(text,    i, value) {
    value = 0
    for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", tolower(substr(text, i, 1))) - 1
    return value
}

function jutf8(code) {
    if (code < 128) return sprintf("%c", code)
    if (code < 2048) return sprintf("%c%c", 192 + int(code / 64), 128 + code % 64)
    if (code < 65536) return sprintf("%c%c%c", 224 + int(code / 4096), 128 + int(code / 64) % 64, 128 + code % 64)
    return sprintf("%c%c%c%c", 240 + int(code / 262144), 128 + int(code / 4096) % 64, 128 + int(code / 64) % 64, 128 + code % 64)
}

# `text` as a JSON string, quotes included.
function jquote(text,    out, i, c) {
    out = ""
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "\"" || c == "\\") out = out "\\" c
        else if (c == "\n") out = out "\\n"
        else if (c == "\t") out = out "\\t"
        else if (c < " ") out = out sprintf("\\u%04x", jbyte(c))
        else out = out c
    }
    return "\"" out "\""
}

function jbyte(c,    i) {
    for (i = 0; i < 32; i++) if (sprintf("%c", i) == c) return i
    return 0
}

# A whole file ("-" for standard input), final line break included; empty when it cannot be
# read. Valid JSON never holds the byte 0x1C, so it serves as a record separator that never
# matches.
function jslurp(file,    text, separator) {
    separator = RS
    RS = "\034"
    if ((getline text < file) <= 0) text = ""
    close(file)
    RS = separator
    return text
}
