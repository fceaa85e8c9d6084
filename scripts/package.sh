#!/usr/bin/env bash
# Builds the Debian package tarvelo_<version>_<arch>.deb from the tree as it stands (committed or
# not) and leaves it in OUTDIR (default build/package/). The build runs in a copy of the tree, so
# the checkout gets nothing but OUTDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$here/build/package}" && cd "${1:-$here/build/package}" && pwd)

version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
deb="tarvelo_${version}_${arch}.deb"

work=$(mktemp -d "$out/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tarvelo-$version"
mkdir "$tree"

echo "package: copying the tree into $tree"
# The files git knows of or would add, as they are now; a file deleted but not yet committed is left out.
git -C "$here" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e "$here/$file" ]] && printf '%s\0' "$file"; done |
  tar -C "$here" --null -T - -cf - | tar -C "$tree" -xf -

echo "package: building $deb (dpkg-buildpackage)"
# Debug symbols would be a second package nobody here asked for.
(cd "$tree" && DEB_BUILD_OPTIONS="noddebs ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b -j"$(nproc)")

mv "$work/$deb" "$out/$deb"
echo "package: $out/$deb"
