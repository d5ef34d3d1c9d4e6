#!/usr/bin/env bash
# Takes the desktop program's screenshots under Xvfb: the main window (details view with a few
# images, one of them inserted), the Settings dialog, a password prompt and the About box.
# Needs xvfb, xauth, xdotool and x11-apps (xwd). Usage: take_screenshots.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
# shellcheck source=../../tests/e2e/host_fixture.sh
. "$here/../../tests/e2e/host_fixture.sh"

# A few images of small folders; the third is protected by a password.
make_image() {  # name title maker [password]
  mkdir -p "$work/src/$1"
  head -c $((RANDOM * 40)) /dev/urandom > "$work/src/$1/data.bin"
  echo "$2" > "$work/src/$1/readme.txt"
  if [ $# -ge 4 ]; then
    printf '%s\n' "$4" | "$grelm" mkiso --compress --title "$2" --maker "$3" --password \
      "$work/src/$1" "$work/images/$1.gmd" > /dev/null
  else
    "$grelm" mkiso --compress --title "$2" --maker "$3" "$work/src/$1" "$work/images/$1.gmd" > /dev/null
  fi
}
mkdir -p "$work/images" "$work/program"
make_image holiday "Holiday 2002" "Tessal"
make_image office "Office Tools" "Tessal"
make_image game "Space Game" "Arcade Inc" "secret"
make_image drivers "Drivers CD" "Hardware Co"

# The program runs from its own folder, so its library file lives there.
cp "$build/bin/grelmdesk" "$build/bin/grelmcd.html" "$work/program/"
python3 - "$work/program/category.inf" "$work/images" <<'PY'
import struct, sys
def text(t):
    b = t.encode()
    return bytes([len(b)]) + b
images = [("Holiday 2002", "holiday"), ("Office Tools", "office"), ("Space Game", "game"),
          ("Drivers CD", "drivers")]
out = text("Default category") + struct.pack("<i", len(images))
for title, name in images:
    out += text(title) + text(f"{sys.argv[2]}/{name}.gmd")
out += struct.pack("<i", 2) + text("Games") + struct.pack("<i", 0) + text("Music") + struct.pack("<i", 0)
open(sys.argv[1], "wb").write(out)
PY

start_host 2
letter="$("$grelm" drives | awk '$2 == "virtual" { print $1; exit }' | tr -d ':')"
"$grelm" insert "$letter" "$work/images/holiday.gmd" > /dev/null

cat > "$work/session.sh" <<SESSION
set -euo pipefail
shot() {  # window-name output
  local id
  id="\$(xdotool search --sync --onlyvisible --name "\$1" | tail -1)"
  xdotool windowfocus --sync "\$id"
  sleep 0.5
  xwd -silent -id "\$id" > "$work/shot.xwd"
  python3 "$here/xwd_to_png.py" "$work/shot.xwd" "$here/\$2"
}
"$work/program/grelmdesk" &
desk=\$!
sleep 3
main="\$(xdotool search --sync --onlyvisible --name '^Grelm CD 2002\$' | head -1)"
xdotool windowmove "\$main" 0 0 windowsize "\$main" 1100 600
xdotool mousemove 550 300 windowfocus --sync "\$main"
sleep 1
shot '^Grelm CD 2002\$' main_window.png

xdotool key alt+v Up Return
shot '^Settings\$' settings_dialog.png
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "\$main"

xdotool key alt+h a
sleep 1
shot '^About Grelm CD 2002\$' about_box.png
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "\$main"

# The protected image's row, then the toolbar's Insert menu and its first drive.
xdotool mousemove 200 147 click 1
sleep 0.5
xdotool mousemove 314 45 click 1
sleep 0.5
xdotool key Down Return
shot '^The file is protected by a password\$' password_prompt.png
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "\$main"
xdotool key alt+c x
wait \$desk
SESSION
xvfb-run -a -s "-screen 0 1100x600x24" bash "$work/session.sh"
echo "Screenshots in $here"
