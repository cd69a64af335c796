#!/usr/bin/env bash
# Builds the .deb of this build, unpacks it with dpkg -x into a temporary
# root, checks the files a user needs, and starts the installed launcher in a
# temporary home to see it prepare the data folder from the installed files.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null
deb="$(ls "$work"/out/dravnik_*.deb)"
dpkg-deb -x "$deb" "$work/root"

for file in usr/bin/dravnik usr/bin/dravnik-sim usr/bin/dravnik-desk \
            usr/share/applications/dravnik.desktop usr/share/icons/hicolor/256x256/apps/dravnik.png \
            usr/share/dravnik/Objects.txt usr/share/dravnik/DB/s_Alarm.wav usr/share/dravnik/DB/s_Fault.wav \
            usr/share/dravnik/DB/s_Beep.wav usr/share/dravnik/DB/s_Stop.wav usr/share/dravnik/DB/s_Question.wav \
            usr/share/dravnik/DB/s_Exclamation.wav usr/share/dravnik/DB/s_Information.wav \
            usr/lib/systemd/system/dravnik.service usr/lib/systemd/user/dravnik.service; do
  if [ ! -e "$work/root/$file" ]; then
    echo "the package lacks $file" >&2
    exit 1
  fi
done
# Read the whole control first: grep -q leaving a pipe early would fail it under pipefail.
control="$(dpkg-deb -I "$deb")"
grep -q '^ Depends:.*libqt6core6' <<<"$control" || { echo "no Qt dependency declared" >&2; exit 1; }
grep -q '^Exec=dravnik-desk' "$work/root/usr/share/applications/dravnik.desktop"

HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/root/usr/bin/dravnik-desk" --version | grep -q '^dravnik '
for file in events.txt Objects.txt DB/s_Alarm.wav DB/s_Fault.wav DB/s_Beep.wav DB/s_Information.wav; do
  if [ ! -f "$work/home/data/dravnik/$file" ]; then
    echo "the installed launcher did not prepare $file" >&2
    exit 1
  fi
done
[ -d "$work/home/data/dravnik/History" ]
echo "package ok: $(basename "$deb")"
