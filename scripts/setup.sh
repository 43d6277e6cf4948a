#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again: only what is missing
# is installed.
#   setup.sh          what building and running need (a workstation, scripts/run.sh)
#   setup.sh --server that, and a PostgreSQL server for the demo plant on a server
#   setup.sh --test   everything: the test suite, the sanitizer and fuzz builds, packaging
set -euo pipefail
# Building the module and its tools, and what they load at run time.
BUILD=(
  cmake ninja-build g++ pkg-config ccache help2man
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-qpa-plugins libqt6opengl6-dev libgl-dev
  libsqlite3-dev libssl-dev libpq-dev libqt6sql6-psql
  libxlsxwriter-dev libcups2-dev qt6-charts-dev
  libharfbuzz-dev libdeflate-dev liblcms2-dev
  fonts-liberation fonts-dejavu-core
)
SERVER=(postgresql-15)
# The suite, its fixtures and readers, the sanitizer and fuzz builds, the package.
TEST=(
  sqlite3 libgtest-dev libbenchmark-dev poppler-utils qpdf python3-openpyxl python3-reportlab
  cups printer-driver-cups-pdf xauth
  clang-14 libclang-rt-14-dev
  dpkg-dev file procps lintian
  xvfb xdotool imagemagick
)
PACKAGES=("${BUILD[@]}")
case "${1:-}" in
--server) PACKAGES+=("${SERVER[@]}") ;;
--test) PACKAGES+=("${SERVER[@]}" "${TEST[@]}") ;;
"") ;;
*) echo "usage: $0 [--server|--test]" >&2; exit 2 ;;
esac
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
