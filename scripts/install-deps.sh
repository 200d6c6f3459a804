#!/usr/bin/env bash
# Installs the Debian packages the system needs to build, run, test and package. Does nothing when
# they are all present already.
#   install-deps.sh               the packages for building, running, testing and packaging
#   install-deps.sh screenshots   those and the tools that drive and capture a virtual display
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-charts-dev libqt6opengl6-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libgl-dev
  libsqlite3-dev sqlite3 libpq-dev libxlsxwriter-dev zlib1g-dev libicu-dev unzip
  unixodbc tdsodbc freetds-bin
  postgresql
  xvfb xauth x11vnc qt6-translations-l10n adwaita-icon-theme
  # Fonts with TrueType outlines for the templates' Windows fonts: Song (宋体), Kai (楷体),
  # Hei (黑体) and the Latin faces metric-compatible with Arial, Times and Courier.
  fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-ukai fonts-liberation2 fonts-dejavu-core fontconfig libfontconfig-dev
  # pdftotext and pdfinfo: the tests read the PDFs the reports write.
  poppler-utils
  # The Debian package: dpkg-shlibdeps (dpkg-dev) and file, which CPack uses to find the
  # binaries; the checks of the desktop entry and the AppStream metadata; the icons' renderer.
  dpkg-dev file desktop-file-utils appstream librsvg2-bin
  # clang and its runtime (libFuzzer and the sanitizers) for the fuzz targets.
  clang libclang-rt-dev
)
if [ "${1:-}" = screenshots ]; then
  packages+=(xdotool x11-apps imagemagick python3)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
