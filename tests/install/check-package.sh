#!/bin/sh
# Builds the Debian packages of a build folder in a temporary folder and checks their
# contents, their control fields, and that the programs and the Python module they unpack run.
# Usage: [MASSTOOLS_PYTHON=interpreter] check-package.sh BUILD_DIR PROGRAM...
# With MASSTOOLS_PYTHON, the build has the module and python3-masstools is checked too.
set -eu
build=$1
shift

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }

fail() { echo "package: $*" >&2; exit 1; }

deb=$(echo "$work"/masstools_*.deb)
[ -f "$deb" ] || fail "cpack made no masstools package: $(ls "$work")"
version=$(dpkg-deb -f "$deb" Version)

# The checks every package of ours passes: doc folder, changelog of this version, source.
common() {
  package=$(dpkg-deb -f "$1" Package)
  dpkg-deb -c "$1" | awk '{ print $6 }' >"$work/contents"
  has ./usr/share/doc/"$package"/copyright
  has ./usr/share/doc/"$package"/changelog.gz
  dpkg-deb --fsys-tarfile "$1" | tar -xOf - ./usr/share/doc/"$package"/changelog.gz | gzip -dc >"$work/changelog"
  head -n 1 "$work/changelog" | grep -q "^masstools ($version) " ||
    fail "$package: the changelog's first entry is not version $version: $(head -n 1 "$work/changelog")"
  [ "$(dpkg-deb -f "$1" Source)" = masstools ] || fail "$package: source is not masstools"
  dpkg-deb -f "$1" Maintainer | grep -q '^[^<]* <[^@]*@[^>]*>$' || fail "$package: maintainer is not 'Name <address>'"
  dpkg-deb -f "$1" Depends | grep -q 'libc6' || fail "$package: depends does not name libc6"
}
has() { grep -qx "$1" "$work/contents" || fail "$package: $1 missing"; }
lacks() { ! grep -q "$1" "$work/contents" || fail "$package: holds $1"; }

common "$deb"
for program in "$@"; do
  has "./usr/bin/$program"
  has "./usr/share/man/man1/$program.1.gz"
  has "./usr/share/bash-completion/completions/$program"
done
has ./usr/share/doc/masstools/README.md
has ./usr/share/doc/masstools/examples/masses.txt
lacks /LICENSE        # the copyright file holds the licence
lacks /include/       # the library's headers are not for the programs' users
[ "$(dpkg-deb -f "$deb" Section)" = science ] || fail "section is not science"

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/emfind" -v | grep -q '^emfind version ' || fail "packaged emfind -v gives no version line"

python_deb=$(echo "$work"/python3-masstools_*.deb)
if [ -z "${MASSTOOLS_PYTHON:-}" ]; then
  [ ! -f "$python_deb" ] || fail "a python3-masstools package from a build without the module"
  exit 0
fi
[ -f "$python_deb" ] || fail "cpack made no python3-masstools package"
common "$python_deb"
for file in __init__.py __init__.pyi py.typed; do
  has ./usr/lib/python3/dist-packages/masstools/$file
done
grep -qx './usr/lib/python3/dist-packages/masstools/_core[.]cpython-.*[.]so' "$work/contents" ||
  fail "python3-masstools: no compiled _core"
[ "$(dpkg-deb -f "$python_deb" Section)" = python ] || fail "python3-masstools: section is not python"
minor=$("$MASSTOOLS_PYTHON" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
dpkg-deb -f "$python_deb" Depends | grep -q "python3 (>= $minor)" ||
  fail "python3-masstools does not depend on python3 (>= $minor)"
dpkg-deb -x "$python_deb" "$work/root"
PYTHONPATH="$work/root/usr/lib/python3/dist-packages" "$MASSTOOLS_PYTHON" -c \
  'import masstools; assert masstools.isotope_pattern("C6H12O6")[0] == (180, 100.0)' ||
  fail "the packaged Python module does not give the pattern of C6H12O6"
