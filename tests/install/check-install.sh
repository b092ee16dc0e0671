#!/bin/sh
# Installs a build folder into a staging root with DESTDIR and a prefix of its own, and checks
# the tree: every program runs, every manual page is the compressed source page, the
# documentation, examples and completions are in place, and the Python module imports.
# Usage: [MASSTOOLS_PYTHON=interpreter] check-install.sh BUILD_DIR SOURCE_DIR PROGRAM...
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
for file in README.md LICENSE copyright examples/masses.txt; do
  [ -f "$doc/$file" ] || fail "doc file $file missing"
done
[ -x "$doc/examples/screen-masses.sh" ] || fail "examples/screen-masses.sh missing or not executable"
# The installed README speaks of installed commands, and its examples run on them.
! grep -n 'build/\|scripts/\|cmake' "$doc/README.md" >&2 || fail "README.md speaks of the source tree"
python3 "$source/tests/docs/check-examples.py" "$tree/bin" "$source" "$doc/README.md" >"$work/readme.log" ||
  { cat "$work/readme.log" >&2; fail "the examples of the installed README.md"; }

for program in "$@"; do
  cmp -s "$tree/share/bash-completion/completions/$program" "$source/completion/masstools" ||
    fail "bash completion for $program missing"
done

# With the module built, the installed package imports from the tree and finds its library.
if [ -n "${MASSTOOLS_PYTHON:-}" ]; then
  PYTHONPATH="$tree/lib/python3/dist-packages" "$MASSTOOLS_PYTHON" -c \
    'import masstools, sys; sys.exit(masstools.find_compositions(180.0634).found != 2)' ||
    fail "the installed Python module does not find 2 compositions of 180.0634"
  for file in __init__.pyi py.typed; do
    [ -f "$tree/lib/python3/dist-packages/masstools/$file" ] || fail "the Python package's $file missing"
  done
fi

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
