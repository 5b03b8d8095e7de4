#!/usr/bin/env bash
# WarningFailsTheBuild.sh BUILD_DIR AS_ERRORS: in a build whose warnings are errors (AS_ERRORS 1:
# CI's, ./run with QUILLON_WARNINGS_AS_ERRORS=ON), building the planted warning must fail on that
# warning. Any other build skips (77).
set -u
if [[ $2 != 1 ]]; then
  echo "warnings are not errors in this build (QUILLON_WARNINGS_AS_ERRORS=ON makes them so)"
  exit 77
fi
if output=$(cmake --build "$1" --target planted_warning 2>&1); then
  echo "the planted warning did not fail the build:"; echo "$output"; exit 1
fi
if ! grep -q -- '-Werror' <<<"$output"; then
  echo "the build failed, but not on the planted warning:"; echo "$output"; exit 1
fi
echo "the planted warning failed the build"
