#!/usr/bin/env bash
# Installs the Debian packages that one kind of work needs, and only those that are missing:
#   build  the tool with the default preset (its configure step also finds the test and
#          benchmark libraries)
#   test   build and run every test of the default preset
#   ci     everything .ci/run does: the other compilers, sanitizers, packaging and fuzzing
# Run as root on Debian 12, from any folder: scripts/install-packages.sh test
set -euo pipefail

build=(g++ cmake ninja-build libicu-dev nlohmann-json3-dev libgtest-dev libbenchmark-dev
  libpng-dev python3)
# linuxcnc-uspace brings rs274, LinuxCNC's interpreter, which judges the rewritten files;
# the slicers run the tool as their post-processing step; xmllint checks the pictures.
test=("${build[@]}" librsvg2-bin libxml2-utils linuxcnc-uspace prusa-slicer cura-engine npm)
ci=("${test[@]}" clang libclang-rt-14-dev dpkg-dev man-db groff-base hyperfine time jq)

case "${1:-}" in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${test[@]}") ;;
  ci) wanted=("${ci[@]}") ;;
  *) echo "usage: $0 build|test|ci" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  # npm also comes with other builds of Node.js (whose package conflicts with Debian's npm):
  # any npm on the PATH will do.
  if [ "$package" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$package")
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
# A fresh machine's package lists are empty until the first update.
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
