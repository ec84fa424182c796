#!/usr/bin/env bash
# named-tests.sh TESTS DOCUMENT...: every test that the documents name
# (`Suite.Name`) is one of the suite TESTS, so that no document sends a
# reader to a test that was renamed or removed.
set -euo pipefail
tests=$1
shift
listed=$("$tests" --gtest_list_tests |
  awk '/^[^ ]/ { suite = $1; next } { print suite $1 }' | LC_ALL=C sort -u)
named=$(grep -ohE '`[A-Z][A-Za-z0-9]*\.[A-Z][A-Za-z0-9]*`' "$@" | tr -d '`' | LC_ALL=C sort -u)
[[ -n $named ]] || { echo "named-tests: the documents name no test" >&2; exit 1; }
gone=$(LC_ALL=C comm -23 <(echo "$named") <(echo "$listed"))
[[ -z $gone ]] || {
  echo "named-tests: the documents name tests that the suite lacks: ${gone//$'\n'/ }" >&2
  exit 1
}
echo "named-tests: the $(wc -l <<<"$named") tests that the documents name are in the suite"
