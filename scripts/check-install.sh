#!/usr/bin/env bash
# Install and package checks: builds a release tree for /usr, installs it
# into a staging folder, and builds and runs a small C host against the
# installed library twice (pkg-config, then find_package(CRVN2)) with an
# emulated board served by the installed emulator; then makes the two
# Debian packages, checks what each holds and runs lintian on both.
#   scripts/check-install.sh [build dir]    (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
build="${1:-build/package}"
jobs=$(nproc)

# Debian's hardening flags, as a package build uses them.
(
  # Without -g: the packages are stripped, and the build is faster.
  eval "$(DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --export=sh)"
  export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCRVN2_BUILD_TESTS=OFF -DCRVN2_BUILD_BENCH=OFF >/dev/null
)
cmake --build "$build" -j "$jobs"

work="$(mktemp -d "${TMPDIR:-/tmp}/crvn2-install.XXXXXX")"
emulator_pid=""
cleanup() {
  if [ -n "$emulator_pid" ]; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "check-install: $*" >&2; exit 1; }

# ---- staged install ----------------------------------------------------------
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
pc="$(find "$stage/usr/lib" -name crvn2.pc -path '*/pkgconfig/*')"
[ -n "$pc" ] || fail "crvn2.pc not installed"
libdir="$(dirname "$(dirname "$pc")")"
libdir_rel="${libdir#"$stage"/}"
echo "staged install: library folder /$libdir_rel"

# The umbrella header includes every other public header.
for h in "$src"/Sources/include/crvn2/*.h; do
  name="$(basename "$h")"
  [ -f "$stage/usr/include/crvn2/$name" ] || fail "header crvn2/$name not installed"
  case "$name" in crvn2.h|export.h) continue ;; esac
  grep -q "#include \"crvn2/$name\"" "$src/Sources/include/crvn2/crvn2.h" \
    || fail "crvn2/crvn2.h does not include crvn2/$name"
done

# What the packages must hold, relative to the root; the view module only
# once the build makes it.
library_files=(
  "$libdir_rel/libCRVN2.so"
  "$libdir_rel/pkgconfig/crvn2.pc"
  "$libdir_rel/cmake/CRVN2/CRVN2Config.cmake"
  "$libdir_rel/cmake/CRVN2/CRVN2ConfigVersion.cmake"
  "$libdir_rel/cmake/CRVN2/CRVN2Targets.cmake"
  usr/bin/crvn2-board-emulator
  usr/bin/crvn2-example-host
  usr/lib/udev/rules.d/99-crvn2.rules
  usr/share/doc/libcrvn2/copyright
  usr/share/doc/libcrvn2/changelog.gz
)
for h in "$src"/Sources/include/crvn2/*.h; do library_files+=("usr/include/crvn2/$(basename "$h")"); done
if [ -n "$(find "$build" -name libCRVN2_views.so -not -path '*/_CPack_Packages/*' | head -n 1)" ]; then
  library_files+=("$libdir_rel/libCRVN2_views.so" "$libdir_rel/libCRVN2_viewloader.so")
fi
downloader_files=(
  usr/bin/Downloader
  usr/share/applications/kv-downloader.desktop
  usr/share/icons/hicolor/scalable/apps/kv-downloader.svg
  usr/share/doc/kv-downloader/copyright
  usr/share/doc/kv-downloader/changelog.gz
)
for f in "${library_files[@]}" "${downloader_files[@]}"; do
  [ -e "$stage/$f" ] || fail "not installed: /$f"
done

# ---- a C host against the installed library, against an emulated board ------
export CRVN2_DEVICE_DIR="$work/boards"
"$stage/usr/bin/crvn2-board-emulator" --dir "$CRVN2_DEVICE_DIR" >"$work/emulator.out" &
emulator_pid=$!
for _ in $(seq 200); do
  compgen -G "$CRVN2_DEVICE_DIR/*.sock" >/dev/null && break
  kill -0 "$emulator_pid" 2>/dev/null || fail "the installed board emulator did not start"
  sleep 0.05
done
compgen -G "$CRVN2_DEVICE_DIR/*.sock" >/dev/null || fail "the installed board emulator made no board"

run_host() {  # run_host <label> <program>
  echo "---- installed host built with $1"
  # Its own folder, so the library's debug settings and locks are its own.
  LD_LIBRARY_PATH="$libdir" XDG_RUNTIME_DIR="$work/runtime-$1" timeout 60 "$2" || fail "the host built with $1 failed"
}
mkdir -p "$work/runtime-pkg-config" "$work/runtime-find_package" "$work/runtime-example-host"
chmod 700 "$work"/runtime-*

mkdir -p "$work/pc"
PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --exists --print-errors crvn2
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror -o "$work/pc/host" "$src/packaging/check/host.c" \
  $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs crvn2)
run_host pkg-config "$work/pc/host"

cmake -S "$src/packaging/check" -B "$work/cm" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/cm" >/dev/null
run_host find_package "$work/cm/installed_host"

# The installed example host finds the installed library through the loader.
echo "---- installed crvn2-example-host"
LD_LIBRARY_PATH="$libdir" XDG_RUNTIME_DIR="$work/runtime-example-host" timeout 90 \
  "$stage/usr/bin/crvn2-example-host" >"$work/example-host.out" 2>&1 \
  || { cat "$work/example-host.out" >&2; fail "the installed example host failed"; }
grep -q "^loaded libCRVN2.so" "$work/example-host.out" || { cat "$work/example-host.out" >&2; fail "the example host did not load the installed library"; }
grep -E '^_CRVN_Connect\(0\) += 1$' "$work/example-host.out" >/dev/null \
  || { cat "$work/example-host.out" >&2; fail "the example host did not connect"; }
echo "example host connected and ran"

kill "$emulator_pid" 2>/dev/null || true
wait "$emulator_pid" 2>/dev/null || true
emulator_pid=""

# ---- Debian packages -----------------------------------------------------------
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
check_package() {  # check_package <deb> <files that must be in it...>
  local deb="$1"; shift
  [ -f "$deb" ] || fail "package $deb not made"
  local listing
  listing="$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||')"
  for f in "$@"; do
    grep -qx "$f" <<<"$listing" || fail "$(basename "$deb") lacks /$f"
  done
  echo "$(basename "$deb"): $(grep -cv '/$' <<<"$listing") files; depends: $(dpkg-deb -f "$deb" Depends)"
}
version="$(sed -n 's/^Version: //p' "$pc")"
arch="$(dpkg --print-architecture)"
check_package "$build/libcrvn2_${version}_${arch}.deb" "${library_files[@]}"
check_package "$build/kv-downloader_${version}_${arch}.deb" "${downloader_files[@]}"
# Each file in one package only.
if dpkg-deb --contents "$build/libcrvn2_${version}_${arch}.deb" | grep -q 'usr/bin/Downloader$'; then
  fail "the library package holds the download program"
fi
if dpkg-deb --contents "$build/kv-downloader_${version}_${arch}.deb" | grep -q 'libCRVN2'; then
  fail "the download program's package holds the library"
fi

echo "---- lintian"
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "$build"/*.deb >"$work/lintian.out" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.out" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"
echo "install and package checks passed"
