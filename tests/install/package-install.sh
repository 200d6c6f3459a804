#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it into a scratch root and runs the
# unpacked program there: the installed layout must find its own files, never the source tree's,
# and must keep the user's files in the XDG folders of a fresh home.
#   package-install.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/tesoral-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/tesoral_*.deb)
echo "package: $(basename "$deb")"

# The dependencies: the linked libraries from dpkg-shlibdeps, the drivers from their owners.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6widgets6 libqt6sql6 libsqlite3-0 libpq5 libxlsxwriter libqt6sql6-sqlite \
               libqt6sql6-psql libqt6sql6-odbc tdsodbc; do
  [[ ", $depends" == *", $package"* ]] || fail "Depends lacks $package"
done

root=$work/root
dpkg -x "$deb" "$root"
for file in usr/bin/tesoral usr/share/tesoral/help/index.htm usr/share/tesoral/splash.jpg \
            usr/share/tesoral/pictures/dbconfig.png usr/share/tesoral/readme.txt \
            usr/share/applications/tesoral.desktop usr/share/metainfo/cn.chenglan.tesoral.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/tesoral.svg; do
  [ -e "$root/$file" ] || fail "not installed: $file"
done
for size in 16 32 48 64 128 256; do
  [ -e "$root/usr/share/icons/hicolor/${size}x${size}/apps/tesoral.png" ] || fail "no ${size}px icon"
done
desktop-file-validate "$root/usr/share/applications/tesoral.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/cn.chenglan.tesoral.metainfo.xml" >"$work/as.log" 2>&1 \
  || { cat "$work/as.log" >&2; fail "AppStream metadata"; }

# A fresh user: nothing of the developer's home or of a test's TESORAL_HOME.
home=$work/home
mkdir -p "$home"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    "$root/usr/bin/tesoral" "$@"
}
run --version | grep -q 'Build' || fail "--version"
paths=$(run --paths)
echo "$paths"
grep -qx "share: $root/usr/share/tesoral" <<<"$paths" || fail "shipped files not found in the installed layout"
grep -qx "cfg.ini: $home/.config/tesoral/cfg.ini" <<<"$paths" || fail "cfg.ini not in the XDG config folder"
grep -qx "database: $home/.local/share/tesoral/tesoral.db" <<<"$paths" || fail "database not in the XDG data folder"
run --create-database "$work/x.db" >/dev/null || fail "--create-database"
reports=$(sqlite3 "$work/x.db" "select count(*) from report" 2>/dev/null || echo 0)
[ "$reports" -ge 8 ] || fail "the new database holds $reports report templates"

help=$(run --help) || fail "--help exits with an error"
for word in --home --version --paths --create-database --copy-database --replace 用法 usage; do
  grep -q -- "$word" <<<"$help" || fail "--help does not mention $word"
done
set +e
bad=$(run --no-such-option 2>&1)
code=$?
set -e
[ "$code" -eq 2 ] || fail "a bad option exits with $code"
grep -q 'no-such-option' <<<"$bad" && grep -q '未知选项' <<<"$bad" || fail "a bad option is not named: $bad"
[ "$(ls -A "$root/usr/bin")" = tesoral ] || fail "the program wrote beside itself: $(ls -A "$root/usr/bin")"

[ "$failures" -eq 0 ] || exit 1
echo "installed layout works"
