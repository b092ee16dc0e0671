#!/bin/sh
# Builds the Debian package of a build folder in a temporary folder and checks its contents,
# its control fields, and that the programs it unpacks run.
# Usage: check-package.sh BUILD_DIR PROGRAM...
set -eu
build=$1
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; exit 1; }

fail() { echo "package: $*" >&2; exit 1; }

deb=$(echo "$work"/*.deb)
[ -f "$deb" ] || fail "cpack made not exactly one .deb: $deb"

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
has() { grep -qx "$1" "$work/contents" || fail "$1 missing"; }
for program in "$@"; do
  has "./usr/bin/$program"
  has "./usr/share/man/man1/$program.1.gz"
done
has ./usr/share/doc/masstools/LICENSE
has ./usr/share/doc/masstools/examples/masses.txt

[ "$(dpkg-deb -f "$deb" Package)" = masstools ] || fail "package name is not masstools"
[ "$(dpkg-deb -f "$deb" Section)" = science ] || fail "section is not science"
dpkg-deb -f "$deb" Maintainer | grep -q '<.*@.*>' || fail "maintainer has no address"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "depends does not name libc6"

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/emfind" -v | grep -q '^emfind version ' || fail "packaged emfind -v gives no version line"
