#!/usr/bin/env bash
# Refuses every sanitizer suppression that could match our own code: a function that our objects define, one
# of our source files, or one of the programs and libraries that we build. Such a line would hide our own races
# and leaks, so each one is named, and the check fails.
#
# usage: own_suppressions.sh SUPPRESSIONS SOURCE_DIR BINARY_DIR
#
# A pattern is matched as the sanitizers match it: anywhere in the name, `*` for any text, and `^` and `$`
# for its two ends. `called_from_lib:` names a library, the others a function, a file or a module of any frame.
set -euo pipefail
suppressions=$1 source_dir=$2 binary_dir=$3

names=$(mktemp -d)
trap 'rm -rf "$names"' EXIT

# Functions with their parameters and without, as a stack frame may show them.
find "$binary_dir" -name '*.o' -path '*/CMakeFiles/*.dir/*' -print0 |
  xargs -0 nm --demangle --defined-only 2>/dev/null |
  awk '$2 ~ /^[TtWw]$/ { $1 = $2 = ""; print substr($0, 3) }' |
  sed 'p; s/(.*//' | sort -u >"$names/functions"
find "$source_dir" \( -path "$binary_dir" -o -name .git -o -name build \) -prune -o -type f -print >"$names/files"
find "$binary_dir" \( -path '*/CMakeFiles' -prune \) -o \( -type f -o -type l \) \( -perm -u+x -o -name '*.so*' \) \
  -print >"$names/modules"

# The sanitizers' pattern as an extended regular expression.
regex_of() {
  local pattern=$1 start='' end=''
  [[ $pattern == ^* ]] && start='^' pattern=${pattern#^}
  [[ $pattern == *$ ]] && end='$' pattern=${pattern%$}
  pattern=$(sed 's/[][\.(){}+?|^$]/\\&/g; s/\*/.*/g' <<<"$pattern")
  printf '%s%s%s' "$start" "$pattern" "$end"
}

refused=0 lines=0 number=0
while IFS= read -r line || [[ -n $line ]]; do
  number=$((number + 1))
  line=${line%%#*}
  line=${line//[[:space:]]/}
  [[ -n $line ]] || continue
  lines=$((lines + 1))
  kind=${line%%:*} pattern=${line#*:}
  lists=(functions files modules)
  [[ $kind == called_from_lib ]] && lists=(modules)
  regex=$(regex_of "$pattern")
  for list in "${lists[@]}"; do
    if match=$(grep -m1 -E -- "$regex" "$names/$list"); then
      echo "$suppressions:$number: $line names our ${list%s} $match"
      refused=$((refused + 1))
      break
    fi
  done
done <"$suppressions"

echo "$refused of $lines suppressions name our code"
((refused == 0))
