#!/bin/sh
# Installs a build folder into a staging prefix and builds the consumer example against it
# with find_package(masstools), as a program of someone else's would; then runs it.
# Usage: check-consumer.sh BUILD_DIR SOURCE_DIR CXX_COMPILER
set -eu
build=$1 source=$2 compiler=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
cmake -S "$source/examples/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/consumer" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
"$work/consumer/glucose" >"$work/out.txt"
expected="2 of 21579 compositions: C7H8N4O2 C6H12O6
180 1.0000
181 0.0713
182 0.0144
183 0.0009
184 0.0001
185 0.0000
186 0.0000"
[ "$(cat "$work/out.txt")" = "$expected" ] || { echo "consumer printed:"; cat "$work/out.txt"; exit 1; }
