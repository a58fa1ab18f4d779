#!/bin/sh
# Makes a key, signs the example feed and checks it: the release tool end to end.
set -eu
tool="$1"
feed="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
key="$work/keys/update-key"

public="$("$tool" keygen --key "$key" 2>/dev/null)"
[ "$(stat -c %a "$key")" = 600 ] || { echo "key file is not 0600"; exit 1; }
[ "$("$tool" public-key --key "$key")" = "$public" ] || { echo "public key differs"; exit 1; }
if "$tool" keygen --key "$key" 2>/dev/null; then echo "keygen replaced a key"; exit 1; fi

"$tool" sign --key "$key" -o "$work/updates.json" "$feed"
"$tool" verify --public-key "$public" "$work/updates.json" | grep -q "version 0.2.0"

sed 's/0\.2\.0/9.9.9/' "$work/updates.json" >"$work/tampered.json"
if "$tool" verify --public-key "$public" "$work/tampered.json" 2>/dev/null; then echo "tampered feed verified"; exit 1; fi

: >"$work/empty"
"$tool" hash "$work/empty" | grep -q "^e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  0$"
mkdir -p "$work/tarrow/bin"
printf 'app\n' >"$work/tarrow/bin/tarrow"
"$tool" manifest --key "$key" "$work/tarrow" 0.2.0 | grep -q "Signed 2 entries"
grep -q '"publicKey": "'"$public"'"' "$work/tarrow/MANIFEST.json" || { echo "manifest not signed with the key"; exit 1; }
tar -C "$work" -czf "$work/release.tar.gz" tarrow
"$tool" check --public-key "$public" "$work/release.tar.gz" | grep -q "version 0.2.0, 2 entries" || { echo "archive not checked"; exit 1; }
other="$("$tool" keygen --key "$work/keys/other-key" 2>/dev/null)"
if "$tool" check --public-key "$other" "$work/release.tar.gz" 2>/dev/null; then echo "checked against another key"; exit 1; fi
printf 'extra\n' >"$work/tarrow/bin/extra"
tar -C "$work" -czf "$work/changed.tar.gz" tarrow
if "$tool" check --public-key "$public" "$work/changed.tar.gz" 2>/dev/null; then echo "checked a folder unlike its manifest"; exit 1; fi
rm "$work/tarrow/bin/extra"
# Staged under a umask of 002, a file is writable by its group: refused, naming the file and mode.
(umask 002 && printf 'notes\n' >"$work/tarrow/bin/notes")
if "$tool" manifest --key "$key" "$work/tarrow" 0.2.0 2>"$work/refusal"; then echo "signed a group-writable file"; exit 1; fi
grep -q "$work/tarrow/bin/notes has mode 0664" "$work/refusal" || { echo "refusal: $(cat "$work/refusal")"; exit 1; }
rm "$work/tarrow/bin/notes"
ln -s /etc/passwd "$work/tarrow/bin/passwd"
if "$tool" manifest --key "$key" "$work/tarrow" 0.2.0 2>/dev/null; then echo "signed a link out of the folder"; exit 1; fi
echo "round trip passed"
