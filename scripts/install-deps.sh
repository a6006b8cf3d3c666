#!/bin/sh
# Installs whatever scripts/debian-packages.txt names and this machine lacks. It needs nothing
# beyond a fresh Debian 12 (sh, apt, dpkg): it is what brings make, the compilers and Qt.
set -eu
cd "$(dirname "$0")/.."

missing=""
while IFS= read -r pkg || [ -n "$pkg" ]; do
    case "$pkg" in '' | \#*) continue ;; esac
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
        *"install ok installed"*) ;;
        *) missing="$missing $pkg" ;;
    esac
done < scripts/debian-packages.txt
missing=${missing# }
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "These Debian packages are missing and installing them needs root: as root, run" \
        "'apt-get install --no-install-recommends $missing', then run this command again." >&2
    exit 1
fi

echo "Installing Debian packages: $missing"
# apt prints its own reason on failure; set -e passes its exit status on.
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
