#!/usr/bin/env bash
# Renders the program's icon into the PNG sizes of the hicolor theme (kept in the repository, so a
# build needs no renderer). Run it after changing dist/icons/tesoral.svg or tesoral-16.svg; the
# 16-pixel size has its own drawing, on which the gauge's ticks would only blur.
set -euo pipefail
cd "$(dirname "$0")/../dist/icons"
for size in 16 32 48 64 128 256; do
  source=tesoral.svg
  [ "$size" -le 16 ] && source=tesoral-16.svg
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$source" -o "hicolor/${size}x${size}/apps/tesoral.png"
done
