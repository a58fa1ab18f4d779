# From `ls -ln /proc/<pid>/fd/<n> …` on standard input, the descriptors that lead to a file
# named like ENVIRON["TARROW_NAME"], by the name it has now (" (deleted)" after it once a rename
# took that name away): one path a line.
/^l/ {
    arrow = index($0, " -> ")
    if (!arrow) next
    target = substr($0, arrow + 4)
    sub(/.*\//, "", target)
    if (substr(target, 1, length(ENVIRON["TARROW_NAME"])) != ENVIRON["TARROW_NAME"]) next
    n = split(substr($0, 1, arrow - 1), field, " ")
    print field[n]
}
