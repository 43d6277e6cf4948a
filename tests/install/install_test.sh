#!/usr/bin/env bash
# What a plant installs, checked on the real artefacts of a build tree:
#  1. `cmake --install` into a staging root: the layout, the soname, the header and
#     pkg-config file, the man pages, the units, the settings' permissions, stripped
#     binaries without the build tree's path;
#  2. the prefix moved elsewhere and the build tree hidden (an empty tmpfs over it, in a
#     private mount namespace): r10host still finds its module and writes a report;
#  3. `cpack -G DEB`: the package's files and dependencies (nothing of the build or test
#     toolchain), the debug symbols in a package of their own, the files Debian wants
#     (copyright, changelog), the maintainer scripts, and lintian with no error or warning
#     beyond the package's own justified overrides;
#  4. `systemd-analyze verify` on the installed units, where systemd is installed;
#  5. the package's own files, unpacked, run as a user does: `r10host --window` under
#     Xvfb shows report R10's window, Alt+P opens the panel window, Alt+S closes it all
#     and r10host ends cleanly (R10_SCREENSHOTS=DIR keeps pictures of both windows).
# One part per run (tree, moved, package, units, window), so that each is its own test.
# Exit 77 (skipped) for what this machine cannot do (no unshare without root, no
# dpkg-deb, no lintian, no systemd, no Xvfb or xdotool); every other failure exits 1.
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
MODULE="$LIBDIR/r10report/libr10report.so.1"
MAINTAINER=$(sed -n 's/^R10_PACKAGE_MAINTAINER:STRING=//p' "$BUILD/CMakeCache.txt")

# The package, made into $WORK/deb. A build tree without a maintainer (a developer's) is
# first checked to be refused, then packaged with a stand-in given to cpack.
DEB=""
DBG=""
make_package() {
  local given=()
  if [[ -z $MAINTAINER ]]; then
    if (cd "$WORK" && cpack -G DEB -B "$WORK/refused" --config "$BUILD/CPackConfig.cmake" \
      >"$WORK/refused.log" 2>&1) && ls "$WORK"/refused/*.deb >/dev/null 2>&1; then
      fail "cpack made a package without a maintainer"
    fi
    grep -q "mantenedor real" "$WORK/refused.log" || fail "cpack without a maintainer does not say why"
    given=(-D "CPACK_DEBIAN_PACKAGE_MAINTAINER=Equipe R10 (teste) <r10report@example.org>")
  fi
  if ! (cd "$WORK" && cpack -G DEB -B "$WORK/deb" --config "$BUILD/CPackConfig.cmake" "${given[@]}" \
    >"$WORK/cpack.log" 2>&1); then
    cat "$WORK/cpack.log"
    fail "cpack -G DEB"
    return 1
  fi
  DEB=$(ls "$WORK"/deb/r10report_*.deb 2>/dev/null | head -n1)
  DBG=$(ls "$WORK"/deb/r10report-dbgsym_*.*deb 2>/dev/null | head -n1)
  [[ -n $DEB ]] || { fail "no r10report .deb: $(ls "$WORK/deb")"; return 1; }
}

# 1. The install tree.
if [[ $PART == tree ]]; then
for f in bin/r10host bin/r10-plantdb "$MODULE" \
  include/r10report/r10report.h "$LIBDIR/pkgconfig/r10report.pc" \
  share/man/man1/r10host.1.gz share/man/man1/r10-plantdb.1.gz \
  lib/systemd/system/r10-archive.service lib/systemd/system/r10-archive.timer \
  share/doc/r10report/README.md; do
  expect_file "$ROOT/$f"
done
# The module is loaded, never linked: out of the linker's path, no development link.
for f in "$LIBDIR"/libr10report.so* "$LIBDIR/r10report/libr10report.so"; do
  [[ -e $ROOT/$f ]] && fail "$f is installed (the module belongs in $LIBDIR/r10report only)"
done
[[ $(PKG_CONFIG_PATH="$ROOT/$LIBDIR/pkgconfig" pkg-config --variable=module r10report) == "$PREFIX/$MODULE" ]] ||
  fail "r10report.pc does not name $PREFIX/$MODULE"
expect_file "$STAGE/etc/r10report/r10report.ini"
expect_file "$STAGE/etc/r10report/r10-archive.env"
for f in r10report.ini r10-archive.env; do
  mode=$(stat -c %a "$STAGE/etc/r10report/$f")
  [[ $mode == 640 ]] || fail "/etc/r10report/$f has mode $mode, not 640 (it holds secrets)"
done
soname=$(objdump -p "$ROOT/$MODULE" | awk '/SONAME/ {print $2}')
[[ $soname == libr10report.so.1 ]] || fail "soname is '$soname'"
for f in bin/r10host bin/r10-plantdb "$MODULE"; do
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
  if make_package; then
    deb=$DEB
    dbg=$DBG
    [[ -n $dbg ]] || fail "no debug symbol package: $(ls "$WORK/deb")"
    contents=$(dpkg-deb -c "$deb")
    for f in ./usr/bin/r10host ./usr/bin/r10-plantdb "./usr/$MODULE" \
      ./usr/include/r10report/r10report.h ./usr/share/man/man1/r10host.1.gz \
      ./usr/lib/systemd/system/r10-archive.service ./usr/lib/systemd/system/r10-archive.timer \
      ./etc/r10report/r10report.ini ./usr/share/doc/r10report/copyright \
      ./usr/share/doc/r10report/changelog.Debian.gz ./usr/share/lintian/overrides/r10report; do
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
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    [[ -n $maintainer && $maintainer != *localhost* ]] || fail "Maintainer is '$maintainer'"
    dpkg-deb -x "$deb" "$WORK/unpacked"
    for f in usr/bin/r10host usr/bin/r10-plantdb "usr/$MODULE"; do
      file -L "$WORK/unpacked/$f" | grep -q ", stripped" || fail "$f in the package is not stripped"
      ! strings "$WORK/unpacked/$f" | grep -qF "$BUILD" || fail "$f in the package holds the build tree's path"
    done
    head -n1 "$WORK/unpacked/usr/share/doc/r10report/copyright" |
      grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
      fail "the copyright file is not machine-readable"
    zcat "$WORK/unpacked/usr/share/doc/r10report/changelog.Debian.gz" | grep -qF " -- $maintainer  " ||
      fail "the changelog is not signed by the package's maintainer"
    dpkg-deb -e "$deb" "$WORK/control"
    grep -q "/etc/r10report/r10report.ini" "$WORK/control/conffiles" ||
      fail "the settings file is not a conffile"
    # The maintainer scripts as debhelper writes them: units through its helpers, the
    # settings' modes set on the first install only.
    for script in postinst prerm postrm; do
      ! grep -qE "systemctl +(stop|start|enable|disable|restart)" "$WORK/control/$script" ||
        fail "$script calls systemctl directly"
    done
    grep -q "deb-systemd-invoke stop" "$WORK/control/prerm" || fail "prerm does not stop the timer"
    awk '/chmod/ && !guarded {bad=1} /if \[ -z "\$2" \]/ {guarded=1} END {exit bad}' \
      "$WORK/control/postinst" || fail "postinst changes modes outside the first install"
    [[ $(dpkg-deb -f "$deb" Version) == "$VERSION-1" ]] || fail "package version"
    if [[ -n $dbg ]]; then
      dpkg-deb -c "$dbg" | grep "/usr/lib/debug/.build-id/" >/dev/null || fail "no symbols in the debug package"
      dpkg-deb -e "$dbg" "$WORK/dbgcontrol"
      ! grep -qF "$WORK" "$WORK/dbgcontrol/md5sums" || fail "the debug package's md5sums name build paths"
      (cd "$WORK" && mkdir dbgtree && dpkg-deb -x "$dbg" dbgtree && cd dbgtree &&
        md5sum --quiet -c "$WORK/dbgcontrol/md5sums") || fail "the debug package's md5sums do not match its files"
    fi
    if command -v lintian >/dev/null; then
      # Errors and warnings fail; what the package overrides carries its reason.
      lintian --fail-on error,warning "$deb" ${dbg:+"$dbg"} >"$WORK/lintian.log" 2>&1 ||
        { cat "$WORK/lintian.log"; fail "lintian"; }
    else
      skip "lintian not installed"
    fi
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

# 5. The package's own files, unpacked (not installed: the machine stays as it is), under
#    Xvfb: report R10's window as r10host shows it, its Painel button pressed by Alt+P as
#    a user presses it (XTEST key events), the panel window found by its title, and the
#    whole closed by Alt+S with the panel still open (LibExit with a panel window).
if [[ $PART == window ]]; then
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  skip "Xvfb or xdotool not installed (scripts/setup.sh --test)"
elif ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  skip "dpkg-deb or dpkg-shlibdeps not installed"
elif make_package; then
  R="$WORK/root"
  dpkg-deb -x "$DEB" "$R"
  "$R/usr/bin/r10-plantdb" create "$WORK/plant.db" --demo >/dev/null || fail "r10-plantdb create"
  day=$("$R/usr/bin/r10-plantdb" demo-date "$WORK/plant.db")
  # A display of its own: Xvfb picks a free number and writes it on descriptor 5.
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 1 100); do [[ -s $WORK/display ]] && break; sleep 0.1; done
  trap 'kill $xvfb 2>/dev/null; rm -rf "$WORK"' EXIT
  if [[ ! -s $WORK/display ]]; then
    fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  else
    export DISPLAY=":$(cat "$WORK/display")"
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY R10_SETTINGS="$WORK/plant.db.settings" \
      "$R/usr/bin/r10host" --params "$WORK/plant.db.params" --window >"$WORK/window.out" 2>"$WORK/window.err" &
    host=$!
    shot() { command -v import >/dev/null && [[ -n ${R10_SCREENSHOTS:-} ]] &&
      mkdir -p "$R10_SCREENSHOTS" && import -window root "$R10_SCREENSHOTS/$1"; }
    report=$(timeout 30 xdotool search --sync --name "^R10 - Registro de pH em Meias Carcaças$" | head -n1)
    if [[ -z $report ]]; then
      fail "no report window: $(cat "$WORK/window.err")"
    else
      xdotool windowfocus --sync "$report"
      # The date field follows the line: the demo's day, so that the panel has data.
      xdotool key Tab && xdotool type --delay 20 "$day"
      shot r10host_janela_r10.png
      xdotool key alt+p
      panel=$(timeout 30 xdotool search --sync --name "^Painel de pH em Meias Carcaças$" | head -n1)
      if [[ -z $panel ]]; then
        fail "Alt+P opened no panel window (no Painel button?): $(cat "$WORK/window.err")"
      else
        sleep 2 # the panel reads after it shows; the picture wants its charts
        shot r10host_painel.png
        if [[ -n ${R10_SCREENSHOTS:-} ]]; then
          # The control charts, below: the wheel over the charts scrolls them into view.
          xdotool mousemove --window "$panel" 600 500 click --repeat 8 --delay 50 5
          sleep 1
          shot r10host_painel_limites.png
        fi
      fi
      xdotool windowfocus --sync "$report" && xdotool key alt+s
    fi
    ended=""
    for _ in $(seq 1 100); do kill -0 $host 2>/dev/null || { ended=1; break; }; sleep 0.1; done
    if [[ -z $ended ]]; then
      kill $host
      fail "r10host did not end when its window was closed"
    fi
    wait $host
    status=$?
    [[ $status == 0 ]] || fail "r10host --window ended with $status: $(cat "$WORK/window.err")"
    [[ -s $WORK/window.err ]] && fail "noise on standard error: $(cat "$WORK/window.err")"
  fi
  kill $xvfb 2>/dev/null
  wait $xvfb 2>/dev/null
fi
fi

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
((skipped == 0)) || exit 77
echo "$PART: checked"
