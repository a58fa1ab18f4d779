#!/bin/sh
# Points Claude Code's status line at the plug-in's wrapper, or puts the user's own back
# exactly as it was.
#   statusline-setting.sh on|off|auto [settings-file [connector-folder]]
# "auto" follows the connector's options.json ({"planLimits": true} means on). The user's
# own setting is kept in the connector folder's statusline.json while the wrapper stands in.
mode=$1
root=$(cd "$(dirname "$0")/.." && pwd)
config=${CLAUDE_CONFIG_DIR:-$HOME/.claude}
settings=${2:-$config/settings.json}
dir=${3:-$HOME/.local/share/Tarrow/connector}
# A linked settings file (kept with the user's dotfiles) is changed where it lives.
if [ -L "$settings" ]; then
    settings=$(readlink -f "$settings") || exit 1
fi
folder=$(dirname "$settings")
exists=0
[ -e "$settings" ] && exists=1
[ -d "$dir" ] || mkdir -p "$dir" || exit 1
[ -d "$folder" ] || mkdir -p "$folder" || exit 1

newSettings=$folder/.settings.tarrow.$$.tmp
newSaved=$dir/.statusline.$$.tmp
# The new settings file takes the old one's permissions.
if [ "$exists" = 1 ]; then cp -p "$settings" "$newSettings" || exit 1; fi
quoted=$(printf '%s' "$root" | sed "s/'/'\\\\''/g")
action=$(TARROW_MODE=$mode TARROW_SETTINGS=$settings TARROW_EXISTS=$exists TARROW_SAVED=$dir/statusline.json \
    TARROW_OPTIONS=$dir/options.json TARROW_COMMAND="sh '$quoted/scripts/statusline.sh'" \
    TARROW_NEW_SETTINGS=$newSettings TARROW_NEW_SAVED=$newSaved LC_ALL=C \
    awk -f "$root/scripts/json.awk" -f "$root/scripts/setting.awk")
status=0
case $action in
    write) mv -f "$newSaved" "$dir/statusline.json" && mv -f "$newSettings" "$settings" || status=1 ;;
    restore) mv -f "$newSettings" "$settings" && rm -f "$dir/statusline.json" || status=1 ;;
    delete) rm -f "$settings" "$dir/statusline.json" || status=1 ;;
    forget) rm -f "$dir/statusline.json" || status=1 ;;
    none) ;;
    *) status=1 ;;
esac
rm -f "$newSettings" "$newSaved"
exit $status
