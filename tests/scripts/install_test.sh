#!/usr/bin/env bash
# What `cmake --install` places: the two programs in bin/, the stand-in tools where the programs
# look for them (libexec/hivelo beside bin/), the kit's resources (the release log and the built-in
# AI model catalogue) where they look for them (share/hivelo beside bin/), the desktop entry naming
# the program and its icon, and the icon itself as a PNG.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install: $*" >&2; exit 1; }
for program in bin/Hivelo bin/hivelo-cli libexec/hivelo/hdiutil libexec/hivelo/diskutil libexec/hivelo/launchctl; do
  [[ -x "$prefix/$program" ]] || fail "$program is missing or not executable"
done
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
for resource in ai-models-default.json release-log.jsonl; do
  [[ -f "$prefix/share/hivelo/$resource" ]] || fail "no $resource among the resources"
  cmp -s "$prefix/share/hivelo/$resource" "$source_dir/resources/$resource" || fail "$resource differs from the source"
done
entry="$prefix/share/applications/com.nivaro.Hivelo.desktop"
[[ -f "$entry" ]] || fail "no desktop entry"
grep -qx "Exec=Hivelo" "$entry" || fail "the desktop entry does not start Hivelo"
grep -qx "Icon=com.nivaro.Hivelo" "$entry" || fail "the desktop entry names another icon"
icon="$prefix/share/icons/hicolor/256x256/apps/com.nivaro.Hivelo.png"
[[ -f "$icon" ]] || fail "no icon"
[[ $(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "the icon is no PNG"
