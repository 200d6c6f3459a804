#!/usr/bin/env bash
# Writes the README's screenshots into docs/screenshots/: the program on a virtual display, over a
# small database of plausible clients, driven with the keyboard as a user would. Run it again
# whenever the windows change.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh screenshots
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target tesoral tesoral_datagen -j"$(nproc)"

out=docs/screenshots
mkdir -p "$out"
work=$(mktemp -d /tmp/tesoral-shots.XXXXXX)
app=
xvfb=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The data: generated clients with their repairs, visits and calls, moved forward so that the
# newest fall in the last months (the period windows open on the current month), a company
# profile, and a password for sa so that no first-start prompt stands in the way.
db=$work/tesoral.db
"$build/bench/tesoral_datagen" 150 "$db" 1 1 >/dev/null
years=$(( $(date +%Y) - 2006 ))
hash=$(python3 - <<'PY'
import base64, hashlib, os
salt = os.urandom(16)
key = hashlib.pbkdf2_hmac("sha256", b"demo", salt, 120000, 32)
print("pbkdf2-sha256$120000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(key).decode()))
PY
)
sqlite3 "$db" <<SQL
update client set BuyDate=datetime(BuyDate, '+$years years'), FixDate=datetime(FixDate, '+$years years'),
  FixedDate=datetime(FixedDate, '+$years years');
update servicing set RepDate=datetime(RepDate, '+$years years'), GoDate=datetime(GoDate, '+$years years'),
  FixedDate=datetime(FixedDate, '+$years years');
update visit set VizDate=datetime(VizDate, '+$years years');
update callin set CallDate=datetime(CallDate, '+$years years');
update operator set [Password]='$hash', Name='系统管理员' where LoginId='sa';
delete from Company;
insert into Company(Id, CompanyName, Manager, Tel, Address, Zip)
  values (0, '澄岚仪器科技有限公司', '林澄', '021-6481 2200', '上海市徐汇区科技路 88 号', '200030');
update keyvalue set [Value]='0';
SQL
printf '[Login]\nLastLoginId=sa\n' >"$work/cfg.ini"

display=:$(( 100 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done

TESORAL_HOME=$work "$build/tesoral" >"$work/tesoral.log" 2>&1 &
app=$!

# The visible window with exactly this title, once it is there.
window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1) && [ -n "$id" ] && {
      echo "$id"
      return 0
    }
    sleep 0.2
  done
  echo "no window \"$1\" appeared" >&2
  cat "$work/tesoral.log" >&2
  exit 1
}
# Keys to a window; without a window manager the focus goes only where it is sent.
keys() {
  local win=$1
  shift
  xdotool windowfocus --sync "$win"
  sleep 0.3
  xdotool key --delay 80 "$@"
}
type_text() {
  xdotool type --delay 60 "$1"
}
shot() {
  sleep 1.5 # the window paints its rows after it maps
  import -window "$1" "$out/$2.png"
  echo "$out/$2.png"
}

login=$(window "登陆")
keys "$login" Return
type_text demo
xdotool key Return
main=$(window "澄岚仪器科技有限公司 - .*")
# No window manager to maximise it: the main window takes the screen itself.
xdotool windowmove --sync "$main" 0 0
xdotool windowsize --sync "$main" 1280 800
shot "$main" main

keys "$main" ctrl+e
editor=$(window "用户信息")
shot "$editor" client-editor
keys "$editor" Escape

keys "$main" alt+o Return
exporter=$(window "导出...")
shot "$exporter" export
keys "$exporter" Escape

keys "$main" alt+j Return
summary=$(window "维修查询")
xdotool windowmove --sync "$summary" 40 40
shot "$summary" summary
xdotool windowunmap --sync "$summary"

keys "$main" alt+o Down Down Return
preview=$(window "预览 - .*")
xdotool windowmove --sync "$preview" 0 0
xdotool windowsize --sync "$preview" 1100 800
shot "$preview" report
