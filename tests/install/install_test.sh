#!/usr/bin/env bash
# What a plant installs, checked on the real artefacts of a build tree:
#  1. `cmake --install` into a staging root: the layout, the soname, the header and
#     pkg-config file, the man pages, the units, the settings' permissions, stripped
#     binaries without the build tree's path;
#  2. the prefix moved elsewhere and the build tree hidden (an empty tmpfs over it, in a
#     private mount namespace): r10host still finds its module and writes a report;
#  3. `cpack -G DEB`: the package's files and dependencies (nothing of the build or test
#     toolchain), the debug symbols in a package of their own;
#  4. `systemd-analyze verify` on the installed units, where systemd is installed.
# One part per run (tree, moved, package, units), so that each is its own test. Exit 77
# (skipped) for what this machine cannot do (no unshare without root, no dpkg-deb, no
# systemd); every other failure exits 1.
#   install_test.sh BUILD_DIR SOURCE_DIR PART
# No pipefail: a check stops reading (grep -q) as soon as it knows, and the status is
# the check's.
set -u
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PART=$3
WORK=$(mktemp -d "${TMPDIR:-/tmp}/r10-install-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0
skipped=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; skipped=$((skipped + 1)); }
expect_file() { [[ -e "$1" ]] || fail "missing $1"; }

# Every part starts from a staged install.
STAGE="$WORK/stage"
DESTDIR="$STAGE" cmake --install "$BUILD" --strip >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log"; echo "FAIL: cmake --install"; exit 1; }
PREFIX=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$BUILD/CMakeCache.txt")
LIBDIR=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$BUILD/CMakeCache.txt")
ROOT="$STAGE$PREFIX"
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")

# 1. The install tree.
if [[ $PART == tree ]]; then
for f in bin/r10host bin/r10-plantdb "$LIBDIR/libr10report.so.1" "$LIBDIR/libr10report.so" \
  include/r10report/r10report.h "$LIBDIR/pkgconfig/r10report.pc" \
  share/man/man1/r10host.1.gz share/man/man1/r10-plantdb.1.gz \
  lib/systemd/system/r10-archive.service lib/systemd/system/r10-archive.timer \
  share/doc/r10report/README.md; do
  expect_file "$ROOT/$f"
done
expect_file "$STAGE/etc/r10report/r10report.ini"
expect_file "$STAGE/etc/r10report/r10-archive.env"
for f in r10report.ini r10-archive.env; do
  mode=$(stat -c %a "$STAGE/etc/r10report/$f")
  [[ $mode == 640 ]] || fail "/etc/r10report/$f has mode $mode, not 640 (it holds secrets)"
done
soname=$(objdump -p "$ROOT/$LIBDIR/libr10report.so.1" | awk '/SONAME/ {print $2}')
[[ $soname == libr10report.so.1 ]] || fail "soname is '$soname'"
for f in bin/r10host bin/r10-plantdb "$LIBDIR/libr10report.so.1"; do
  file -L "$ROOT/$f" | grep -q ", stripped" || fail "$f is not stripped"
  ! strings "$ROOT/$f" | grep -qF "$BUILD" || fail "$f holds the build tree's path"
  ! strings "$ROOT/$f" | grep -qF "$SOURCE/" || fail "$f holds the source tree's path"
done
grep -q '^Version: ' "$ROOT/$LIBDIR/pkgconfig/r10report.pc" || fail "r10report.pc has no version"
zcat "$ROOT/share/man/man1/r10host.1.gz" | grep -q 'archive' || fail "man r10host lacks --archive"
zcat "$ROOT/share/man/man1/r10host.1.gz" | grep -q 'Códigos de saída' || fail "man r10host lacks the exit codes"
zcat "$ROOT/share/man/man1/r10-plantdb.1.gz" | grep -q -- 'create' || fail "man r10-plantdb lacks create"
# The installed header is a C header a C host compiles against.
printf '#include <r10report.h>\nint main(void){R10PdfRequest r={sizeof r};return (int)r.structSize==0;}\n' \
  >"$WORK/host.c"
cc -std=c99 -Wall -Werror -I"$ROOT/include/r10report" "$WORK/host.c" -o "$WORK/host" ||
  fail "the installed header does not compile as C"
fi

# 2. The prefix moved, the build tree hidden.
if [[ $PART == moved ]]; then
MOVED="$WORK/elsewhere/r10"
mkdir -p "$(dirname "$MOVED")"
cp -a "$ROOT" "$MOVED"
out=$("$MOVED/bin/r10host" --version) || fail "r10host --version failed"
[[ $out == "r10host $VERSION"* ]] || fail "r10host --version says '$out'"
out=$("$MOVED/bin/r10-plantdb" --version) || fail "r10-plantdb --version failed"
[[ $out == "r10-plantdb $VERSION" ]] || fail "r10-plantdb --version says '$out'"
# Hidden where this machine can: an empty tmpfs over the build and source trees in a
# private mount namespace. Elsewhere the moved prefix still runs (the build tree's paths
# are not in the binaries either way), and the test says it was not hidden.
HIDE=""
if [[ $(id -u) -eq 0 ]] && unshare -m true 2>/dev/null; then
  HIDE="mount -t tmpfs none \"$BUILD\"; mount -t tmpfs none \"$SOURCE\""
fi
cat >"$WORK/moved.sh" <<SCRIPT
set -e
$HIDE
cd "$WORK"
"$MOVED/bin/r10-plantdb" create "$WORK/plant.db" --demo >/dev/null
day=\$("$MOVED/bin/r10-plantdb" demo-date "$WORK/plant.db")
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
  R10_SETTINGS="$WORK/plant.db.settings" \
  "$MOVED/bin/r10host" --quiet --params "$WORK/plant.db.params" --pdf "$WORK/R10.pdf" \
  --line 1 --date "\$day" >"$WORK/moved.out" 2>"$WORK/moved.err"
SCRIPT
if [[ -n $HIDE ]]; then
  run_moved() { unshare -m --propagation private bash "$WORK/moved.sh"; }
else
  run_moved() { bash "$WORK/moved.sh"; }
fi
if run_moved; then
  [[ -s $WORK/moved.out ]] && fail "--quiet printed: $(cat "$WORK/moved.out")"
  [[ -s $WORK/moved.err ]] && fail "noise on standard error: $(cat "$WORK/moved.err")"
  pdfinfo "$WORK/R10.pdf" | grep -q "^Creator: *r10report $VERSION" ||
    fail "the PDF does not name the module's version: $(pdfinfo "$WORK/R10.pdf" | grep Creator)"
else
  fail "the moved prefix did not write the report: $(cat "$WORK/moved.err" 2>/dev/null)"
fi
[[ -n $HIDE ]] || skip "the build tree was not hidden (a private mount namespace needs root and unshare)"
fi

# 3. The Debian package.
if [[ $PART == package ]]; then
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  if (cd "$WORK" && cpack -G DEB -B "$WORK/deb" --config "$BUILD/CPackConfig.cmake" \
    >"$WORK/cpack.log" 2>&1); then
    deb=$(ls "$WORK"/deb/r10report_*.deb 2>/dev/null | head -n1)
    dbg=$(ls "$WORK"/deb/r10report-dbgsym_*.*deb 2>/dev/null | head -n1)
    [[ -n $deb ]] || fail "no r10report .deb: $(ls "$WORK/deb")"
    [[ -n $dbg ]] || fail "no debug symbol package: $(ls "$WORK/deb")"
    if [[ -n $deb ]]; then
      contents=$(dpkg-deb -c "$deb")
      for f in ./usr/bin/r10host ./usr/bin/r10-plantdb "./usr/$LIBDIR/libr10report.so.1" \
        ./usr/include/r10report/r10report.h ./usr/share/man/man1/r10host.1.gz \
        ./usr/lib/systemd/system/r10-archive.service ./usr/lib/systemd/system/r10-archive.timer \
        ./etc/r10report/r10report.ini; do
        grep -qF " $f" <<<"$contents" || fail "the package lacks $f"
      done
      ! grep -qE "tests?/|bench|\.a$|gtest" <<<"$contents" || fail "the package holds test files"
      depends=$(dpkg-deb -f "$deb" Depends)
      for d in fonts-liberation libqt6sql6-sqlite libqt6core6 libc6; do
        grep -q "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
      done
      for d in gtest benchmark clang postgresql-15 cups-daemon cups\\b poppler qpdf cmake; do
        ! grep -qE "$d" <<<"$depends" || fail "Depends holds build or test package $d: $depends"
      done
      dpkg-deb -x "$deb" "$WORK/unpacked"
      for f in usr/bin/r10host usr/bin/r10-plantdb "usr/$LIBDIR/libr10report.so.1"; do
        file -L "$WORK/unpacked/$f" | grep -q ", stripped" || fail "$f in the package is not stripped"
        ! strings "$WORK/unpacked/$f" | grep -qF "$BUILD" || fail "$f in the package holds the build tree's path"
      done
      dpkg-deb -c "$dbg" | grep "/usr/lib/debug/.build-id/" >/dev/null || fail "no symbols in the debug package"
      dpkg-deb -e "$deb" "$WORK/control"
      grep -q "/etc/r10report/r10report.ini" "$WORK/control/conffiles" ||
        fail "the settings file is not a conffile"
      [[ $(dpkg-deb -f "$deb" Version) == "$VERSION" ]] || fail "package version"
    fi
  else
    cat "$WORK/cpack.log"
    fail "cpack -G DEB"
  fi
else
  skip "dpkg-deb or dpkg-shlibdeps not installed"
fi
fi

# 4. The units as systemd reads them, in the staged root (where the program they start
#    is), with the targets they are ordered against taken from this machine.
if [[ $PART == units ]]; then
if command -v systemd-analyze >/dev/null && [[ -f /usr/lib/systemd/system/sysinit.target ]]; then
  UNITS="$STAGE$PREFIX/lib/systemd/system"
  cp -L /usr/lib/systemd/system/*.target "$UNITS/" 2>/dev/null
  if ! SYSTEMD_LOG_LEVEL=err systemd-analyze verify --root="$STAGE" --man=no \
    "$UNITS/r10-archive.service" "$UNITS/r10-archive.timer" >"$WORK/verify.log" 2>&1; then
    cat "$WORK/verify.log"
    fail "systemd-analyze verify"
  fi
  grep -q '^Persistent=true' "$UNITS/r10-archive.timer" || fail "the timer is not persistent"
  grep -q '^OnCalendar=\*-\*-01 ' "$UNITS/r10-archive.timer" || fail "the timer is not monthly"
  grep -q "^User=r10arquivo" "$UNITS/r10-archive.service" || fail "the service has no user of its own"
  grep -q "^EnvironmentFile=/etc/r10report/r10-archive.env" "$UNITS/r10-archive.service" ||
    fail "the service does not read its environment file"
else
  skip "systemd-analyze not installed"
fi
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
((skipped == 0)) || exit 77
echo "$PART: checked"
