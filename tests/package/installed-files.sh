#!/usr/bin/env bash
# installed-files.sh BUILD_DIR VERSION: installs a build into a temporary root, as a package does, and
# checks what a desktop reads there with the desktop's own validators.
set -uo pipefail
build=$1
version=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr > /dev/null || exit 1
share="$root/usr/share"
entry="$share/applications/org.tarvelo.Tarvelo.desktop"
metainfo="$share/metainfo/org.tarvelo.Tarvelo.metainfo.xml"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate --no-net $metainfo"

# The entry starts an installed program and shows an installed icon.
# The entry and its actions start an installed program.
for exec_name in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry"); do
  [[ -x "$root/usr/bin/$exec_name" ]] || fail "the entry starts '$exec_name', which is not installed"
done
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 48x48 scalable; do
  ls "$share/icons/hicolor/$size/apps/$icon".* > /dev/null 2>&1 || fail "no $size icon named '$icon'"
done

# Software centres show the newest release the metadata names as the installed version.
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d '"' -f 2)
[[ "$newest" == "$version" ]] || fail "the metadata's newest release is '$newest', the program's version $version"

# Every command of tarvelo-db's usage has its entry in the manual page, with the same arguments: the
# usage's Russian words for them stand for the page's.
usages=$("$root/usr/bin/tarvelo-db" --help | sed -n 's/^  tarvelo-db //p')
[[ -n "$usages" ]] || fail "no commands read from tarvelo-db --help"
while read -r usage; do
  command=${usage%% *}
  expected=$(sed -e 's/ОТКУДА/FROM/g; s/КУДА/TO/g; s/КАТАЛОГ/DIR/g; s/АДРЕС/URI/g; s/ПСЕВДОНИМ/ALIAS/g' \
                 -e 's/ФАЙЛ/FILE/g; s/ТАБЛИЦА/TABLE/g; s/ИСТОЧНИК/SRC/g; s/КП/CP/g; s/ИМЯ/NAME/g; s/РОЛЬ/ROLE/g' <<< "$usage")
  described=$(grep "^\\\\fB$command\\\\fR" "$share/man/man1/tarvelo-db.1" | head -n 1 | sed -e 's/\\f[BIR]//g')
  [[ "$described" == "$expected" ]] || fail "tarvelo-db(1) describes '$command' as '$described', its usage is '$expected'"
done <<< "$usages"

# The admin tool's completion, where bash-completion looks for it: its commands, the aliases of the
# configuration for a place, the tables for export.
completion="$share/bash-completion/completions/tarvelo-db"
config=$(mktemp)
printf '[Aliases]\nOFFICE=/srv/office\n' > "$config"
completes() {
  (PATH="$root/usr/bin:$PATH" TARVELO_ENGINE_CONFIG=$config bash -c "source '$completion'; COMP_WORDS=($1); COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1)); _tarvelo_db; printf '%s\n' \"\${COMPREPLY[@]}\"")
}
[[ $(completes "tarvelo-db res") == restore ]] || fail "completion of 'tarvelo-db res': $(completes "tarvelo-db res")"
[[ $(completes "tarvelo-db check OFF") == OFFICE ]] || fail "completion of an alias: $(completes "tarvelo-db check OFF")"
[[ $(completes "tarvelo-db export OFFICE To") == Tovar ]] || fail "completion of a table: $(completes "tarvelo-db export OFFICE To")"
[[ $(completes "tarvelo-db export OFFICE Tovar --ex") == --excel ]] || fail "completion of an option"
rm -f "$config"
[[ -f "$share/doc/tarvelo/README.md" ]] || fail "no README in /usr/share/doc/tarvelo"

((failures == 0))
