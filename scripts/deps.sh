#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build ccache pkg-config
  # the layout check of .ci/run (scripts/format.sh --check)
  clang-format
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-dev
  # Qt 6: widgets, SQL (SQLite and PostgreSQL drivers), charts, tools
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev
  libgl-dev libqt6opengl6-dev libxkbcommon-dev
  # the server tests start a private PostgreSQL cluster; pg_dump and pg_restore back the server up
  postgresql-15 postgresql-client
  # Qt's own dialogs (print, page setup, files) in Chinese: qtbase_zh_CN.qm
  qt6-translations-l10n
  # exports, password hashing and receipt signatures, QR codes on receipts
  libxlsxwriter-dev libzip-dev libsodium-dev libqrencode-dev
  # the benchmark's reference measurements through the SQLite C API and libpq
  libsqlite3-dev libpq-dev
  # Chinese glyphs on screen and in PDFs
  fonts-noto-cjk
  # headless runs, screenshots, reading PDFs, inspecting the database
  xvfb xauth libxcb-cursor0 imagemagick poppler-utils sqlite3
  # reading the QR code of a printed receipt back (the printing tests)
  zbar-tools
  # the Debian package (scripts/package.sh): dpkg-shlibdeps, CPack's file type check; checking
  # the desktop entry and the metainfo (.ci/run)
  dpkg-dev file desktop-file-utils appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
