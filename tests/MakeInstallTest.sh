#!/usr/bin/env bash
# `make install` puts the program, its menu entry, icon and export-file type under the
# prefix (for this user under ~/.local by default), the entry naming the installed program.
# Usage: MakeInstallTest.sh <source dir> <build dir>
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

fail() { echo "FAIL: $*" >&2; exit 1; }

check_prefix() {
  local prefix=$1
  local program="$prefix/bin/marbletray"
  [[ -x "$program" && -f "$program" ]] || fail "no program at $program"
  local entry="$prefix/share/applications/marbletray.desktop"
  [[ -f "$entry" ]] || fail "no desktop entry at $entry"
  [[ -f "$prefix/share/icons/hicolor/scalable/apps/marbletray.svg" ]] || fail "no icon"
  [[ -f "$prefix/share/mime/packages/marbletray-mime.xml" ]] || fail "no file type"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "the entry does not validate"
  fi
  # The caches of the prefix, where their tools exist.
  if command -v update-mime-database >/dev/null; then
    grep -q "application/x-marbletray-export" "$prefix/share/mime/types" || fail "mime cache not refreshed"
  fi
  if command -v update-desktop-database >/dev/null; then
    grep -q "application/x-marbletray-export=marbletray.desktop" "$prefix/share/applications/mimeinfo.cache" \
      || fail "desktop cache not refreshed"
  fi
  echo "$entry"
}

# Another place, with a space in its path: the Exec value quotes it.
prefix="$work/other place"
make -s -C "$source_dir" install PREFIX="$prefix" BUILD_DIR="$build_dir" JOBS=1 >"$work/log" 2>&1 || { cat "$work/log"; fail "make install PREFIX="; }
entry=$(check_prefix "$prefix")
grep -qxF "Exec=\"$prefix/bin/marbletray\" %F" "$entry" || { cat "$entry"; fail "Exec does not quote the path"; }

# By default for this user alone, under ~/.local (the same install, not run twice).
make -s -n -C "$source_dir" install BUILD_DIR="$build_dir" | grep -qF -- "--prefix \"$HOME/.local\"" \
  || fail "the default prefix is not ~/.local"
echo "ok"
