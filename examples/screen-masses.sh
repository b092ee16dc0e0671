#!/bin/sh
# A batch screen of the mass list beside this script: how many compositions each mass has
# within 2 mmu, the compositions themselves, and the isotope pattern of one of them.
# Needs emfind, emfind-count and isotope on the PATH.
set -e
masses="$(dirname "$0")/masses.txt"

# One line a mass: its label and the summary of its search. Read in full first: sh has no
# pipefail, and a failed emfind-count would pass for an empty screen.
counts=$(emfind-count -t 2 "$masses")
printf '%s\n' "$counts" |
  awk -F'\t' '/^Text/ { label = $2 } /found in/ { print label ": " $0 }'

# Every composition of every mass, with its RDB, mass and deviation.
emfind -t 2 "$masses"

# The isotope pattern of caffeine, C8H10N4O2, as fractions of the whole.
isotope -f C8H10N4O2
