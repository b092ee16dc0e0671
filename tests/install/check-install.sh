#!/bin/sh
# Installs a build folder into a staging root with DESTDIR and a prefix of its own, and checks
# the tree: every program runs, every manual page is the compressed source page, and the
# documentation and examples are in place.
# Usage: check-install.sh BUILD_DIR SOURCE_DIR PROGRAM...
set -eu
build=$1 source=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$build" --prefix /opt/masstools >"$work/install.log"
tree="$work/root/opt/masstools"

fail() { echo "install tree: $*" >&2; exit 1; }

for program in "$@"; do
  [ -x "$tree/bin/$program" ] || fail "bin/$program missing"
  page="$tree/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "manual page $program.1.gz missing"
  gzip -dc "$page" | cmp -s - "$source/man/$program.1" || fail "$program.1.gz is not man/$program.1"
done

doc="$tree/share/doc/masstools"
for file in README.md LICENSE examples/masses.txt; do
  [ -f "$doc/$file" ] || fail "doc file $file missing"
done
[ -x "$doc/examples/screen-masses.sh" ] || fail "examples/screen-masses.sh missing or not executable"

"$tree/bin/emfind" -v | grep -q '^emfind version [0-9]*\. ' || fail "emfind -v gives no version line"
"$tree/bin/emfind-count" -m 180.0634 | grep -q '^2 formulas found in' ||
  fail "emfind-count -m 180.0634 does not find 2 formulas"

# The example session runs on the installed programs alone, once all three are there.
case " $* " in
  *" isotope "*)
    PATH="$tree/bin:/usr/bin:/bin" sh "$doc/examples/screen-masses.sh" >"$work/session.txt" ||
      fail "examples/screen-masses.sh failed"
    grep -q '^caffeine: 2 formulas found in' "$work/session.txt" || fail "the example screen finds no caffeine"
    ;;
esac
