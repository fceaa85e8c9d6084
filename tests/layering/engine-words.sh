#!/usr/bin/env bash
# engine-words.sh DIR: the SQL words that only some engines read, found in the string literals of
# DIR's sources (its own files, not its engines' folders). Prints each as FILE:LINE: WORD and ends
# with status 1 when there is one; comment lines are not read.
set -euo pipefail
words='\browid\b|\bnulls\s+(first|last)\b|\bis\s+(not\s+)?distinct\s+from\b|\breturning\b|\btemp(orary)?\b|\bpragma\b|\bsqlite_|\bpg_|\bgenerated\b|\bidentity\b|\bautoincrement\b'
found=0
for file in "$1"/*.cpp "$1"/*.h; do
  [[ -e $file ]] || continue
  while IFS= read -r hit; do
    echo "$(basename "$file"):$hit"
    found=1
  done < <(grep -nv '^\s*//' "$file" | sed -E "s/'(\\\\.|[^'\\\\])'//g" |
           grep -oP '^\d+:|"(?:[^"\\]|\\.)*"' | awk '/^[0-9]+:$/ { line = $0; next } { print line " " $0 }' |
           grep -iP "$words" || true)
done
exit $found
