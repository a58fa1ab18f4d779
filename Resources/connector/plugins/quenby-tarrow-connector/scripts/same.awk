# Exits 0 when the files ENVIRON["TARROW_A"] and ENVIRON["TARROW_B"] hold the same text.
BEGIN { exit jslurp(ENVIRON["TARROW_A"]) != jslurp(ENVIRON["TARROW_B"]) }
