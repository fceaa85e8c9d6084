#!/usr/bin/env bash
# debian-package.sh SOURCE_DIR OUT_DIR VERSION: builds the Debian package with scripts/package.sh and
# checks it as a distribution would: lintian, its files, its dependencies, and a checkout left clean.
set -uo pipefail
source=$1
out=$2
version=$3

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

before=$(git -C "$source" status --porcelain)
rm -rf "$out"
"$source/scripts/package.sh" "$out" || exit 1
[[ "$(git -C "$source" status --porcelain)" == "$before" ]] || fail "packaging changed the checkout"

deb="$out/tarvelo_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb"
if [[ ! -f "$deb" ]]; then
  fail "no $deb; $out holds: $(ls -A "$out")"
  exit 1
fi

lintian --fail-on error "$deb" || fail "lintian reports errors"

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
expected=(usr/bin/tarvelo usr/bin/tarvelo-db usr/share/applications/org.tarvelo.Tarvelo.desktop
          usr/share/metainfo/org.tarvelo.Tarvelo.metainfo.xml usr/share/icons/hicolor/scalable/apps/org.tarvelo.Tarvelo.svg
          usr/share/man/man1/tarvelo.1.gz usr/share/man/man1/tarvelo-db.1.gz
          usr/share/bash-completion/completions/tarvelo-db)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.tarvelo.Tarvelo.png")
done
for file in "${expected[@]}"; do
  grep -qxF "./$file" <<< "$files" || fail "the package lacks /$file"
done
# debhelper compresses a long README; either way it is there.
grep -qE '^\./usr/share/doc/tarvelo/README\.md(\.gz)?$' <<< "$files" || fail "the package lacks /usr/share/doc/tarvelo/README.md"

# The libraries the programs link, and what they load without linking it: Liberation Sans, the font
# the windows and reports get when they ask for Arial.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libsqlite3-0 fonts-liberation; do
  [[ ", $depends," =~ ,\ $package[\ ,] ]] || fail "the package does not depend on $package: $depends"
done

((failures == 0))
