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

# The data: generated clients with their repairs, visits and calls, all moved forward by the same
# number of days so that the last repair was finished today (the period windows open on the
# current month), a company profile, and a password for sa so that no first-start prompt stands
# in the way.
db=$work/tesoral.db
"$build/bench/tesoral_datagen" 1500 "$db" 1 0.5 >/dev/null
days=$(sqlite3 "$db" "select cast(julianday(date('now', 'localtime')) - julianday(date(max(FixedDate))) as integer) from servicing")
hash=$(python3 - <<'PY'
import base64, hashlib, os
salt = os.urandom(16)
key = hashlib.pbkdf2_hmac("sha256", b"demo", salt, 120000, 32)
print("pbkdf2-sha256$120000$%s$%s" % (base64.b64encode(salt).decode(), base64.b64encode(key).decode()))
PY
)
sqlite3 "$db" <<SQL
update client set BuyDate=datetime(BuyDate, '+$days days'), FixDate=datetime(FixDate, '+$days days'),
  FixedDate=datetime(FixedDate, '+$days days');
update servicing set RepDate=datetime(RepDate, '+$days days'), GoDate=datetime(GoDate, '+$days days'),
  FixedDate=datetime(FixedDate, '+$days days');
update visit set VizDate=datetime(VizDate, '+$days days');
update callin set CallDate=datetime(CallDate, '+$days days');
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

# The visible window whose title is this pattern (then the program's name), once it is there.
window() {
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1( — .*)?\$" 2>/dev/null | tail -n 1) && [ -n "$id" ] && {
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
  sleep "${3:-1.5}" # the window paints its rows after it maps; the preview its page pictures
  import -window "$1" "$out/$2.png"
  echo "$out/$2.png"
}

# The login offers sa (cfg.ini's last login): Enter goes on to the password.
login=$(window "登陆")
keys "$login" Return
type_text demo
xdotool key Return
main=$(window "澄岚仪器科技有限公司 - [^—]*")
# No window manager to maximise it: the main window takes the screen itself.
xdotool windowmove --sync "$main" 0 0
xdotool windowsize --sync "$main" 1280 800
shot "$main" main

# A click on the third client puts the keyboard in the list.
xdotool mousemove --window "$main" 300 220 click 1
sleep 0.5
keys "$main" ctrl+e
editor=$(window "修改用户信息")
shot "$editor" client-editor
keys "$editor" Escape

keys "$main" alt+o Return
exporter=$(window "导出\\.\\.\\.")
shot "$exporter" export
keys "$exporter" Escape

keys "$main" alt+j Return
summary=$(window "维修查询")
xdotool windowmove --sync "$summary" 0 0
xdotool windowsize --sync "$summary" 1200 640
# The period from the same month a year ago (the year is the part the window selects first),
# then "查询".
keys "$summary" $(date -d '1 year ago' +%Y | sed 's/./& /g')
xdotool mousemove --window "$summary" 318 23 click 1
shot "$summary" summary
xdotool windowunmap --sync "$summary"

# The output menu opens on 导出; two steps down, past 报表设计, is the first client report,
# 客户档案: a client with the repairs made for it.
keys "$main" alt+o Down Down Return
preview=$(window "预览 - .*")
xdotool windowmove --sync "$preview" 0 0
xdotool windowsize --sync "$preview" 1100 800
shot "$preview" report 6
