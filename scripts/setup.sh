#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: only what
# is missing is installed.
set -euo pipefail
PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev libgl-dev
  libsqlite3-dev sqlite3 libssl-dev
  postgresql-15 libqt6sql6-psql libpq-dev
  libgtest-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core poppler-utils qpdf
  libxlsxwriter-dev python3-openpyxl cups printer-driver-cups-pdf libcups2-dev
  xauth
  clang-14 libclang-rt-14-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
