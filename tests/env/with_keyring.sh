#!/bin/sh
# Runs one test program inside its own session bus with a fresh, unlocked keyring
# kept in a temporary home, so the user's real keyring is never touched.
# Exit code 77 (skipped) when the bus or keyring programs are missing.
set -u
command -v dbus-run-session >/dev/null 2>&1 && command -v gnome-keyring-daemon >/dev/null 2>&1 || {
  echo "with_keyring.sh: dbus-run-session or gnome-keyring-daemon missing" >&2
  exit 77
}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
unset DISPLAY
dbus-run-session -- sh -c '
  eval "$(printf kestrovan-test | gnome-keyring-daemon --unlock --components=secrets)"
  "$@"
  status=$?
  [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null
  exit $status' with_keyring "$@"
