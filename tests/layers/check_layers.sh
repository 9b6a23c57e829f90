#!/usr/bin/env bash
# Checks the include rules of the plugin's layers: every `#include "folder/..."` in src/
# must name the file's own folder or one that the folder's row in src/README.md allows.
# softglide/ and the top-level host/ may use only glide/ and platform/ of src/.
# Usage: check_layers.sh <source tree>
set -euo pipefail
root=${1:?source tree}
readme="$root/src/README.md"

declare -A allowed=()
# Rows of the table: | `folder/` | what it owns | `a/`, `b/` |
while IFS= read -r line; do
  folder=$(sed -E 's/^\| `([a-z_]+)\/` \|.*/\1/' <<<"$line")
  last=${line%|}
  last=${last##*|}
  allowed[$folder]=" $( (grep -oE '`[a-z_]+/`' <<<"$last" || true) | tr -d '`/' | tr '\n' ' ')"
done < <(grep -E '^\| `[a-z_]+/` \|' "$readme")

if [[ ${#allowed[@]} -eq 0 ]]; then
  echo "no layer table found in $readme" >&2
  exit 1
fi

failures=0
for dir in "$root"/src/*/; do
  name=$(basename "$dir")
  if [[ -z ${allowed[$name]+set} ]]; then
    echo "src/$name/ has no row in src/README.md" >&2
    failures=$((failures + 1))
  fi
done

# check <folder name> <may include, space separated> <files...>
check() {
  local name=$1 may=$2
  shift 2
  local file target
  for file in "$@"; do
    while IFS= read -r target; do
      [[ $target == "$name" ]] && continue
      [[ -d $root/src/$target ]] || continue  # not a folder of src/ (a local header)
      if [[ " $may " != *" $target "* ]]; then
        echo "${file#"$root"/} includes $target/, which $name/ may not include" >&2
        failures=$((failures + 1))
      fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([a-z_]+)\/.*/\1/p' "$file")
  done
}

for dir in "$root"/src/*/; do
  name=$(basename "$dir")
  mapfile -t files < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \))
  [[ ${#files[@]} -gt 0 ]] && check "$name" "${allowed[$name]:-}" "${files[@]}"
done
for beside in softglide host; do
  [[ -d $root/$beside ]] || continue
  mapfile -t files < <(find "$root/$beside" -type f \( -name '*.h' -o -name '*.cpp' \))
  [[ ${#files[@]} -gt 0 ]] && check "-" "glide platform" "${files[@]}"
done

if [[ $failures -ne 0 ]]; then
  echo "$failures include(s) against the layers of src/README.md" >&2
  exit 1
fi
echo "every include follows the layers of src/README.md"
