#!/usr/bin/env bash
# Installs those of the Debian packages named as arguments that are not installed yet (as root,
# or through sudo), saying which in one line on standard error, with the package manager's output
# in build/install-packages.log (or $INSTALL_LOG), shown when it fails; does nothing when all of
# them are there.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # One line for the step; the package manager's own output goes to a log, shown if it fails.
  log=${INSTALL_LOG:-}
  if [ -z "$log" ]; then
    mkdir -p build
    log=build/install-packages.log
  fi
  echo "installing ${#missing[@]} Debian packages (their output in $log): ${missing[*]}" >&2
  if ! { $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "installing the packages failed; the whole output is in $log" >&2
    exit 1
  fi
fi
