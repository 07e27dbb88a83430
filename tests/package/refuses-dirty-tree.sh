#!/usr/bin/env bash
# scripts/package.sh refuses a work tree with uncommitted changes before it builds anything.
# Runs a copy of the script in a throwaway repository.
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
mkdir -p "$repo/scripts"
cp "$here/../../scripts/package.sh" "$repo/scripts/"
printf 'set -e; echo built >>"%s/built"\n' "$repo" >"$repo/scripts/build.sh"
echo 1.0.0 >"$repo/VERSION"
git -C "$repo" init -q
git -C "$repo" -c user.name=t -c user.email=t@t add -A
git -C "$repo" -c user.name=t -c user.email=t@t commit -qm base
fail=0
for change in modified untracked; do
  case $change in
    modified) echo 1.0.1 >"$repo/VERSION" ;;
    untracked) git -C "$repo" checkout -q VERSION; echo x >"$repo/new-file" ;;
  esac
  if output=$("$repo/scripts/package.sh" win64 2>&1); then
    echo "$change: packaged a dirty tree"; fail=1
  fi
  grep -q "uncommitted changes" <<<"$output" || { echo "$change: no reason given: $output"; fail=1; }
  [ ! -e "$repo/built" ] || { echo "$change: built before refusing"; fail=1; }
  [ -z "$(ls "$repo"/dist 2>/dev/null)" ] || { echo "$change: wrote to dist/"; fail=1; }
done
[ $fail -eq 0 ] && echo "dirty trees refused"
exit $fail
