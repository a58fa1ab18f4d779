#!/bin/sh
# Points Claude Code's status line at the plug-in's wrapper, or puts the user's own back
# exactly as it was.
#   statusline-setting.sh on|off|auto [settings-file [connector-folder]]
# "auto" follows the connector's options.json ({"planLimits": true} means on). The user's
# own setting is kept in the connector folder while the wrapper stands in, and after "off"
# until a later run finds it back in place: a program that read settings.json while the
# wrapper stood in may still save what it read, and "off" then puts it back again.
# Each settings file (each config folder, CLAUDE_CONFIG_DIR) keeps its own copy,
# statusline-<key>.json, <key> being the first 16 hexadecimal digits of the SHA-256 of the
# settings file's real path (links resolved, as the file is changed where it lives). The
# wrapper's command carries the key (`sh '…/scripts/statusline.sh' <key>`), so that it runs the
# line of the folder it stands in, and "off" puts back the copy named by the wrapper it finds.
# statusline.json, the one copy earlier versions kept, stands behind a wrapper they put in
# (with no key): it is still read for such a wrapper, and never written or removed.
# Claude Code saves settings.json whole at any moment (`claude plugin enable`, /config), so
# the file is replaced or removed only while it still holds the bytes read; otherwise the
# change is made again on what it holds now.
# Ended at any moment (Claude Code ends a start hook after its time-out and when the session
# quits; a closed terminal hangs it up), the run leaves the user's own line in the settings
# file, or in the copy the wrapper standing there names.
mode=$1
case $0 in */*) here=${0%/*} ;; *) here=. ;; esac
root=$(cd "$here/.." && pwd)

# `path` tidied as the app tidies HOME and CLAUDE_CONFIG_DIR: no doubled or trailing slashes,
# so that a path said to the user reads as one.
tidied() {
    tidy=$1
    while :; do
        case $tidy in *//*) tidy=${tidy%%//*}/${tidy#*//} ;; *) break ;; esac
    done
    [ "$tidy" = / ] || tidy=${tidy%/}
}
tidied "$HOME"
HOME=$tidy
if [ -n "$CLAUDE_CONFIG_DIR" ]; then
    tidied "$CLAUDE_CONFIG_DIR"
    config=$tidy
else
    config=$HOME/.claude
fi
settings=${2:-$config/settings.json}
dir=${3:-$HOME/.local/share/Tarrow/connector}
# As the app, which reads no more of a settings file than this.
maxBytes=4194304

say() {
    printf '%s\n' "$1" >&2
}

fail() {
    say "$1"
    exit 1
}

# A linked settings file (kept with the user's dotfiles) is changed where it lives; a link to
# no file is left as it is, as the app leaves it.
if [ -L "$settings" ]; then
    [ -e "$settings" ] && settings=$(readlink -f "$settings") ||
        fail "$settings is a link to a file that doesn’t exist (or links that go round in a circle). Nothing was changed."
fi
case $settings in */*) folder=${settings%/*} ;; *) folder=. ;; esac
folder=${folder:-/}
[ -d "$dir" ] || mkdir -p "$dir" || exit 1
[ -d "$folder" ] || mkdir -p "$folder" || exit 1
real=$(CDPATH= cd -P -- "$folder" && printf '%s.' "$PWD") || exit 1
key=$(printf '%s' "${real%.}/${settings##*/}" | sha256sum) || exit 1
key=${key%"${key#????????????????}"}
saved=$dir/statusline-$key.json
# Read or written, a named pipe would hold the run for ever, and a folder would take the copy in.
if [ -e "$saved" ] && [ ! -f "$saved" ]; then
    fail "Tarrow’s copy of your status line, $saved, isn’t a regular file (a named pipe, a folder or a device). Nothing was changed."
fi

# The file as read and the new one's text as written (in the connector folder), the new file
# (beside the settings file, so that it stays on one file system), the new saved setting, and
# the file taken away to be removed. The app knows these names: at its start it removes those
# of ended runs, and puts a taken file back (or keeps it aside, as below).
read=$dir/.settings.$$.tmp
new=$settings.tarrow-$$.tmp
newSaved=$dir/.statusline.$$.tmp
written=$dir/.written.$$.tmp
taken=$settings.tarrow-$$.taken.json
# Where a file standing at the name goes while a save that landed in the file taken away goes
# back; named as a taken file, so that a killed run's next run or the app puts it back.
displaced=$settings.tarrow-$$-taken.tmp

# Moves the file $1 beside the settings file to a name that nothing puts back or writes over,
# <file>.tarrow-<pid $2>.kept[-<n>].json, and sets `kept` to it.
keepAside() {
    kept=$settings.tarrow-$2.kept.json
    n=1
    while [ -e "$kept" ] || [ -L "$kept" ]; do
        n=$((n + 1))
        kept=$settings.tarrow-$2.kept-$n.json
    done
    mv -f "$1" "$kept"
}

# Puts a file back where no file is: by a link, which never replaces a file saved meanwhile;
# where no link can be made, by a rename after a look.
putBack() {
    if ln "$1" "$settings" 2>/dev/null; then
        rm -f "$1"
    else
        [ ! -e "$settings" ] && [ ! -L "$settings" ] && mv -f "$1" "$settings"
    fi
}

# A run killed while the file was taken away left the user's settings there (named
# -taken.tmp by earlier versions): back they go, never over a settings file saved since. Left
# beside a newer one, they would come back whenever the user deleted that: they are kept
# under a name of their own instead. This run's own pid was last that of a run long ended.
for left in "$settings".tarrow-*.taken.json "$settings".tarrow-*-taken.tmp; do
    [ -f "$left" ] && [ ! -L "$left" ] || continue
    pid=${left#"$settings".tarrow-}
    pid=${pid%.taken.json}
    pid=${pid%-taken.tmp}
    case $pid in '' | *[!0-9]*) continue ;; esac
    [ "$pid" != $$ ] && kill -0 "$pid" 2>/dev/null && continue
    if [ ! -e "$settings" ] && [ ! -L "$settings" ]; then
        putBack "$left"
    elif [ "$left" -ef "$settings" ]; then
        # A second name of the settings file itself (earlier versions' way on BusyBox).
        rm -f "$left"
    elif [ "$settings" -nt "$left" ] && keepAside "$left" "$pid"; then
        say "Tarrow’s own edit of Claude Code’s settings was cut short; the older copy it had set aside is kept in $kept."
    fi
done

# A file's date in nanoseconds since 1970, its last change of any kind; fails where dates
# can't be read to the nanosecond (BusyBox).
changedAt() {
    stamp=$(stat -c %.9Z "$1" 2>/dev/null) || return 1
    case $stamp in *[!0-9.]* | *.*.*) return 1 ;; [0-9]*.[0-9]*) ;; *) return 1 ;; esac
    fraction=${stamp#*.}
    [ ${#fraction} = 9 ] || return 1
    # Without its leading zeros, which would make it an octal number.
    fraction=${fraction#"${fraction%%[!0]*}"}
    echo $((${stamp%.*} * 1000000000 + ${fraction:-0}))
}

# Whether the settings file, read empty, has stood so for 2 seconds or more. Another program's
# save in place empties it for a moment, and a save of ours then would undo theirs; Claude Code
# reads a file left empty as {}. The change time is the one date no program sets back, and it
# is taken on the disk's own clock (a network disk's server may run behind this computer's):
# against that of the new file just made beside it. Where dates can't be read to the
# nanosecond, the file stays a save caught half-way.
emptyForLong() {
    emptied=$(changedAt "$settings") && madeNow=$(changedAt "$new") &&
        [ $((madeNow - emptied)) -ge 2000000000 ]
}

# The settings file's name as `find` matches names: its [ ] * ? and \ as they are.
name=${settings##*/}
case $name in *[][*?]* | *\\*) name=$(printf '%s' "$name" | sed 's/[][*?\\]/\\&/g') ;; esac

# Whether a process holds the file at $1 open for writing. Where perl is there to ask, the kernel
# tells in one call, however many descriptors are open, that none is: a read lease (F_SETLEASE,
# given up at once) can be had only on a file open for writing nowhere. Where one can't be had
# (the file is open for writing, or on a network disk, which may give none), the descriptors in
# /proc are read: only those of the processes this user may look into are seen (all of them for
# root), as the app sees them. A descriptor's link in /proc tells by its mode how the file was
# opened (-perm -u=w: for writing) and leads to the file by the name it has now (" (deleted)"
# after it once a rename took that name away). One `find` looks at each descriptor once, reads
# the name of only those open for writing and lists those named like the settings file; only
# they are followed, so that a file on a disk that no longer answers holds nothing up. BusyBox's
# find has no -lname: there `ls -ln` shows the names of the descriptors open for writing, and
# one awk picks them. What can't be had once is not tried again.
lease=1
lname=1
writing() {
    if [ "$lease" = 1 ]; then
        LC_ALL=C perl -e '
            use Fcntl qw(O_RDONLY O_NONBLOCK O_NOFOLLOW F_SETLEASE F_RDLCK F_UNLCK);
            my $file;
            -f $ARGV[0] && sysopen($file, $ARGV[0], O_RDONLY | O_NONBLOCK | O_NOFOLLOW) && -f $file or exit 2;
            if (fcntl($file, F_SETLEASE, F_RDLCK)) { fcntl($file, F_SETLEASE, F_UNLCK); exit 0 }
            exit($!{EAGAIN} ? 1 : 2)' -- "$1" 2>/dev/null
        case $? in
            0) return 1 ;;
            1) ;;
            *) lease=0 ;;
        esac
    fi
    if [ "$lname" = 1 ]; then
        for descriptor in $(LC_ALL=C find /proc/[0-9]*/fd -perm -u=w -lname "*/$name*" 2>&1); do
            case $descriptor in
                /proc/*/fd/*) [ "$descriptor" -ef "$1" ] && return 0 ;;
                *-lname*) lname=0 ;;
            esac
        done
        [ "$lname" = 0 ] || return 1
    fi
    for descriptor in $(LC_ALL=C find /proc/[0-9]*/fd -perm -u=w -exec ls -ln {} + 2>/dev/null |
        TARROW_NAME=${settings##*/} LC_ALL=C awk -f "$root/scripts/descriptors.awk"); do
        [ "$descriptor" -ef "$1" ] && return 0
    done
    return 1
}

# The computer's uptime in hundredths of a second, in `now`: read by the shell itself, whatever
# the tools, from a clock that nobody sets. TARROW_UPTIME names a file read in its place.
clock=${TARROW_UPTIME:-/proc/uptime}
uptimeNow() {
    read -r now _ 2>/dev/null <"$clock" || return 1
    case $now in [0-9]*.[0-9][0-9]) ;; *) return 1 ;; esac
    now=${now%.*}${now#*.}
    case $now in *[!0-9]*) return 1 ;; esac
    # Without its leading zeros, which would make it an octal number.
    now=${now#"${now%%[!0]*}"}
    now=${now:-0}
}

# Waits while a process holds the file at $1 open for writing: a save in place going on would
# land in the file a swap takes away. Fails when one still did at the last look before 2 seconds
# had gone since the first began, or at once where the clock can't be read.
noWriterLeft() {
    uptimeNow || now=0
    deadline=$((now + 200))
    while writing "$1"; do
        sleep 0.01
        uptimeNow && [ "$now" -lt "$deadline" ] || return 1
    done
}

heldOpen() {
    fail "Couldn’t save $settings: another program has it open for writing. Nothing was changed; try again once it’s closed."
}

# Keeps the file $1, another program's save, aside and says where; the run then fails.
failed=0
keptAside() {
    keepAside "$1" $$ &&
        say "Couldn’t save $settings: another program saved it while it was being changed; that save is kept in $kept. Nothing else was changed; try again."
    failed=1
}

same() {
    TARROW_A=$1 TARROW_B=$2 LC_ALL=C awk -f "$root/scripts/json.awk" -f "$root/scripts/same.awk"
}

# Whether the settings file still holds what was read: the same bytes, or still no file.
unchanged() {
    if [ "$exists" = 1 ]; then
        [ -f "$settings" ] && same "$read" "$settings"
    else
        [ ! -e "$settings" ] && [ ! -L "$settings" ]
    fi
}

# Removes the file taken away when it holds what was read (0). One that doesn't holds a save by
# another program: it goes back where no file stands (1), or, as a file saved at the name
# meanwhile is never replaced, it is kept aside and the run says where (2).
giveBack() {
    if [ "$taken" -ef "$settings" ]; then
        # Already back, by a link whose first name was not yet removed.
        rm -f "$taken"
        return 1
    fi
    if same "$read" "$taken"; then
        rm -f "$taken"
        return 0
    fi
    putBack "$taken" && return 1
    keptAside "$taken"
    return 2
}

# A program that opened the settings file just before our new file took its name may still
# write into the file taken away: that is watched for a moment, until no process holds it open
# for writing. It goes once it still holds what was read. A save that landed there goes back to
# the name, what stands there (our new file) goes aside, and the edit is made again on it; one
# still written into after 2 seconds is left to its writer, and the run says so. When a second
# save took the name from our new file meanwhile, that later one stays, the first is kept
# aside, and the run says where. True when our new file stands.
settle() {
    held=0
    if noWriterLeft "$taken"; then
        same "$read" "$taken" && return 0
    else
        held=1
    fi
    mv -f "$settings" "$displaced" 2>/dev/null
    putBack "$taken" || keptAside "$taken"
    if [ -e "$displaced" ]; then
        if ! writing "$displaced" && same "$written" "$displaced"; then
            rm -f "$displaced"
        else
            [ "$failed" = 1 ] || mv -f "$settings" "$taken" 2>/dev/null
            putBack "$displaced" || keptAside "$displaced"
            [ ! -e "$taken" ] || keptAside "$taken"
        fi
    fi
    [ "$failed" = 0 ] || exit 1
    [ "$held" = 0 ] || heldOpen
    return 1
}

# This file's copy as it was before this run wrote the user's own setting into it: put back
# when the run ends or starts again before any new file of its own could take the settings
# file's name, so that the copy still holds what a wrapper standing in (saved by another
# program meanwhile) stands in for. From the first swap on the copy stays: our wrapper may
# stand at the name, and other programs may have saved it from there.
wroteSaved=0
swapped=0
writeSaved() {
    if [ "$wroteSaved" = 0 ]; then
        hadSaved=0
        if [ -f "$saved" ]; then
            savedBefore=$(cat "$saved" && echo .) || return 1
            hadSaved=1
        fi
    fi
    wroteSaved=1
    mv -f "$newSaved" "$saved"
}
putSavedBack() {
    [ "$wroteSaved" = 1 ] && [ "$swapped" = 0 ] || return 0
    wroteSaved=0
    if [ "$hadSaved" = 0 ]; then
        rm -f "$saved"
    elif printf '%s' "${savedBefore%.}" >"$newSaved"; then
        mv -f "$newSaved" "$saved"
    fi
}

# Why the copy of the user's own setting at $1, which "off" needs, can't serve; nothing when
# it can. One another account put there would run its command as this user.
whyUnusable() {
    if [ -L "$1" ] && [ ! -e "$1" ]; then
        echo "is a link to a file that doesn’t exist"
    elif [ ! -e "$1" ]; then
        echo "is missing"
    elif [ ! -f "$1" ]; then
        echo "isn’t a regular file"
    elif [ ! -O "$1" ]; then
        echo "belongs to another user"
    elif [ ! -r "$1" ] && ! unread=$(LC_ALL=C cat -- "$1" 2>&1 >/dev/null); then
        echo "can’t be read: ${unread##*: }"
    elif [ ! -s "$1" ]; then
        echo "is empty"
    elif [ "$action" = unusable ]; then
        echo "isn’t a JSON object"
    fi
}

# Whatever ends the run, and at whatever step: nothing of this run's is left half-done. A
# second signal waits until this is over.
tidy() {
    trap '' HUP INT PIPE TERM
    putSavedBack
    if [ -e "$taken" ]; then
        # Stopped half-way through a swap: the file taken away goes back where no file stands.
        if [ "$action" != delete ] && [ ! -e "$settings" ] && [ ! -L "$settings" ]; then
            putBack "$taken"
        else
            giveBack
        fi
    fi
    if [ -e "$displaced" ] && ! same "$written" "$displaced"; then keptAside "$displaced"; fi
    set --
    for left in "$read" "$new" "$newSaved" "$written" "$displaced"; do
        if [ -e "$left" ] || [ -L "$left" ]; then set -- "$@" "$left"; fi
    done
    [ $# = 0 ] || rm -f "$@"
}
trap tidy EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 141' PIPE
trap 'exit 143' TERM

case $root in
    *\'*) quoted=$(printf '%s' "$root" | sed "s/'/'\\\\''/g") ;;
    *) quoted=$root ;;
esac
attempt=0
while [ "$attempt" -lt 5 ]; do
    attempt=$((attempt + 1))
    putSavedBack
    # An earlier attempt's files go by their names: the new file may be a second name of a file
    # that stays.
    [ "$attempt" = 1 ] || rm -f "$read" "$new" "$newSaved" "$written"
    exists=0
    size=0
    if [ -e "$settings" ] || [ -L "$settings" ]; then
        # A named pipe would hold the read for ever.
        [ -f "$settings" ] || fail "$settings isn’t a regular file (a named pipe, a folder or a device). Nothing was changed."
        # Copied whole beside it, the copy taking its permissions, and read from there. A file
        # renamed in or removed while it is copied fails the copy ("skipping file, as it was
        # replaced"): read again.
        if ! copied=$(LC_ALL=C cp -p "$settings" "$new" 2>&1); then
            case $copied in *"skipping file"* | *"No such file"*) continue ;; esac
            case $copied in *"$new"*) fail "Couldn’t save $settings: ${copied##*: }. Nothing was changed." ;; esac
            fail "Couldn’t read $settings: ${copied##*: }. Nothing was changed."
        fi
        # Its permissions and size, from the listing's fields (permissions, links, owner,
        # group, size, …).
        listed=$(LC_ALL=C ls -lnd -- "$new") || exit 1
        set -- $listed
        permissions=$1
        size=$5
        [ "$size" -le "$maxBytes" ] ||
            fail "$settings is larger than 4 MB, more than a settings file holds. Nothing was changed."
        # awk writes into it even where the file is read-only: that is said, below, only when
        # there is something to do.
        case $permissions in ??w*) ;; *) chmod u+w "$new" || exit 1 ;; esac
        exists=1
    fi
    emptyIsObject=0
    if [ "$exists" = 1 ] && [ "$size" = 0 ] && emptyForLong; then emptyIsObject=1; fi
    hasCopy=0
    if [ -e "$saved" ] || [ -L "$saved" ]; then hasCopy=1; fi
    action=$(TARROW_MODE=$mode TARROW_SETTINGS=$new TARROW_EXISTS=$exists TARROW_EMPTY_IS_OBJECT=$emptyIsObject \
        TARROW_CONNECTOR=$dir TARROW_HAS_COPY=$hasCopy TARROW_OPTIONS=$dir/options.json \
        TARROW_SETTINGS_FILE="${real%.}/${settings##*/}" \
        TARROW_COMMAND="sh '$quoted/scripts/statusline.sh' $key" TARROW_MAX_BYTES=$maxBytes \
        TARROW_READ=$read TARROW_NEW_SETTINGS=$new TARROW_WRITTEN=$written TARROW_NEW_SAVED=$newSaved LC_ALL=C \
        awk -f "$root/scripts/json.awk" -f "$root/scripts/setting.awk")
    # restore, delete and unusable name the copy of the user's setting they read.
    case $action in
        *' '*)
            copy=$dir/${action#* }
            action=${action%% *}
            ;;
    esac
    case $action in
        empty | invalid)
            # Caught half-way through another program's save in place (emptied, then
            # written)? Read again once it has moved on, or closed the file.
            noWriterLeft "$settings"
            sleep 0.05 2>/dev/null
            unchanged || continue
            ;;
    esac
    case $action in
        none) exit 0 ;;
        forget)
            # Only while the file still holds what was read: a save that brought the wrapper
            # back meanwhile needs the saved setting.
            unchanged || continue
            rm -f "$saved" && exit 0 || exit 1
            ;;
        write | larger) ;;
        restore | delete | unusable)
            why=$(whyUnusable "$copy")
            [ -z "$why" ] || fail "Couldn’t put your status line back: Tarrow’s copy of it, $copy, $why. The plugin’s status line stays in $settings; set yours again with /statusline in Claude Code, or in that file."
            ;;
        empty) fail "$settings was being saved by another program at that moment (it was empty). Nothing was changed; try again." ;;
        deep) fail "$settings nests deeper than 64 levels, more than a settings file holds. Nothing was changed." ;;
        invalid) fail "$settings isn’t a JSON object (it may hold comments, which JSON doesn’t allow). Nothing was changed." ;;
        *) fail "Couldn’t read $settings. Nothing was changed." ;;
    esac
    if [ "$exists" = 1 ]; then
        # Renaming over a file would make it ours, and would not ask whether it may be written.
        [ -O "$settings" ] || fail "$settings belongs to another user. Nothing was changed."
        case $permissions in
            ??w*) ;;
            *) fail "$settings is read-only. Nothing was changed; make it writable and try again." ;;
        esac
    fi
    if [ "$action" = larger ]; then
        fail "$settings would be larger than 4 MB with the status line, more than Tarrow can read back. Nothing was changed."
    fi
    # The user's own setting is kept before the wrapper stands in for it.
    if [ "$action" = write ]; then writeSaved || exit 1; fi
    if [ "$action" = delete ]; then
        # Taken away in one step and removed only when it held what was read: what another
        # program saved since goes back, and so does a file a program still writes into.
        if ! moved=$(LC_ALL=C mv -f "$settings" "$taken" 2>&1); then
            unchanged || continue
            fail "Couldn’t remove $settings: ${moved##*: }. Nothing was changed."
        fi
        if ! noWriterLeft "$taken"; then
            putBack "$taken" || keptAside "$taken"
            [ "$failed" = 0 ] || exit 1
            heldOpen
        fi
        giveBack
        case $? in
            0)
                rm -f "$read" "$new"
                exit 0
                ;;
            1) continue ;;
        esac
        exit 1
    fi
    unchanged || continue
    swapped=1
    if [ "$exists" = 1 ]; then
        # The file is taken from its name by a rename, and the new one put there by a link, which
        # never replaces a file: a save that lands at the name in between (renamed in, or a
        # file a program creates) stands, and the edit is made again on it. Where no link can
        # be made, a rename after a look.
        if ! moved=$(LC_ALL=C mv -f "$settings" "$taken" 2>&1); then
            unchanged || continue
            fail "Couldn’t save $settings: ${moved##*: }. Nothing was changed."
        fi
        if ! ln "$new" "$settings" 2>/dev/null; then
            if [ -e "$settings" ] || [ -L "$settings" ]; then
                noWriterLeft "$taken"
                giveBack
                [ $? != 2 ] || exit 1
                continue
            fi
            mv -f "$new" "$settings" || exit 1
        fi
        settle || continue
        rm -f "$taken" "$read" "$new" "$written"
    else
        # A link never replaces a file created meanwhile; where no link can be made, a rename
        # has to do.
        ln "$new" "$settings" 2>/dev/null || { unchanged && mv -f "$new" "$settings"; } || continue
        rm -f "$new" "$written"
    fi
    wroteSaved=0
    exit 0
done
fail "another program kept changing $settings at the same time. Nothing was changed; try again."
