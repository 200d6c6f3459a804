#!/usr/bin/env bash
# Installs the Debian packages the system needs to build, run and test. Does nothing when they
# are all present already.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-charts-dev libqt6opengl6-dev
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libgl-dev
  libsqlite3-dev sqlite3 libpq-dev libxlsxwriter-dev unzip
  unixodbc tdsodbc freetds-bin
  postgresql
  xvfb xauth x11vnc qt6-translations-l10n adwaita-icon-theme
  # Fonts with TrueType outlines for the templates' Windows fonts: Song (宋体), Kai (楷体),
  # Hei (黑体) and the Latin faces metric-compatible with Arial, Times and Courier.
  fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-ukai fonts-liberation2 fonts-dejavu-core fontconfig libfontconfig-dev
  # pdftotext and pdfinfo: the tests read the PDFs the reports write.
  poppler-utils
  # clang and its runtime (libFuzzer and the sanitizers) for the fuzz targets.
  clang libclang-rt-dev
)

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
