#!/usr/bin/env bash
# Installs, through apt, everything the build, the tests and the program need.
# Idempotent and quick when everything is already there.
set -euo pipefail

packages=(g++ cmake make qt6-base-dev nlohmann-json3-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev libcrypt-dev xdg-utils)
ua_packages=(libopen62541-1.4-dev libopen62541-1.4)

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[@]:-}"
}

need=$(missing "${packages[@]}")
need_ua=$(missing "${ua_packages[@]}")
[ -z "$need$need_ua" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages ($need $need_ua); run as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# open62541 1.4 exists only from Debian 13 on: take it from trixie, pinned low so
# that nothing else on the machine is upgraded from there.
if [ -n "$need_ua" ]; then
  if [ ! -f /etc/apt/sources.list.d/trixie.sources ]; then
    cat > /etc/apt/sources.list.d/trixie.sources <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  fi
  if [ ! -f /etc/apt/preferences.d/trixie-low ]; then
    cat > /etc/apt/preferences.d/trixie-low <<'PIN'
Package: *
Pin: release n=trixie
Pin-Priority: 50
PIN
  fi
fi

apt-get update -qq
# shellcheck disable=SC2086
[ -n "$need" ] && apt-get install -y -qq --no-install-recommends $need
if [ -n "$need_ua" ]; then
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $(printf '%s/trixie ' $need_ua)
fi
exit 0
