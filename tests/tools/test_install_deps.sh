#!/usr/bin/env bash
# The package source that the set-up script writes for open62541, checked on
# sample package sources in a temporary folder; the machine's own are never
# read or touched. Usage: test_install_deps.sh <path of install-deps.sh>
set -u

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A fresh stand-in for "/" of the given release with the given source files
# (pairs of a path under etc/apt and its text).
machine() {
  rm -rf "$work/root"
  mkdir -p "$work/root/etc/apt/sources.list.d"
  printf 'PRETTY_NAME="Debian"\nVERSION_CODENAME=%s\n' "$1" > "$work/root/etc/os-release"
  shift
  while [ $# -gt 0 ]; do
    printf '%s\n' "$2" > "$work/root/etc/apt/$1"
    shift 2
  done
}

run() {
  DEVAVEZ_ROOT=$work/root bash "$script" 2> "$work/stderr"
}

source_file=sources.list.d/trixie.sources
pin_file=preferences.d/trixie-low

expect_source() { # case, URI, Signed-By
  local want="Types: deb
URIs: $2
Suites: trixie
Components: main
Signed-By: $3"
  [ "$(cat "$work/root/etc/apt/$source_file" 2>/dev/null)" = "$want" ] ||
    fail "$1: source is '$(cat "$work/root/etc/apt/$source_file" 2>&1)'"
  if ! grep -qx 'Pin: release n=trixie' "$work/root/etc/apt/$pin_file" 2>/dev/null ||
     ! grep -qx 'Pin-Priority: 50' "$work/root/etc/apt/$pin_file"; then
    fail "$1: no low pin"
  fi
}

expect_nothing_written() {
  [ ! -e "$work/root/etc/apt/$source_file" ] || fail "$1: a source was written"
  [ ! -e "$work/root/etc/apt/$pin_file" ] || fail "$1: a pin was written"
}

# One-line format: the release's main archive, not its security or updates
# entries, a source entry or another vendor's entry of the same release.
machine bookworm sources.list '# deb http://commented.example/debian bookworm main
deb-src http://src.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/vendor.gpg] https://vendor.example/linux/debian bookworm stable
deb http://security.example/debian-security bookworm-security main
deb [ arch=amd64 signed-by=/usr/share/keyrings/mirror.gpg ] http://mirror.example.net/debian bookworm main contrib
deb http://second.example/debian bookworm main'
run || fail "one-line: exit status $?"
expect_source one-line http://mirror.example.net/debian /usr/share/keyrings/mirror.gpg

# deb822 format, a disabled stanza passed over, several suites in one stanza,
# a key written into the stanza instead of a key file: the Debian keyring.
machine bookworm sources.list.d/debian.sources '# a comment
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb deb-src
# http://snapshot.example/archive
URIs: http://proxy.example.org:3142/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 URIs: http://inline.example/debian
 -----END PGP PUBLIC KEY BLOCK-----'
run || fail "deb822: exit status $?"
expect_source deb822 http://proxy.example.org:3142/debian /usr/share/keyrings/debian-archive-keyring.gpg

# A second run leaves the files alone; an outdated source of the script's own
# is brought up to date.
touch -d '2001-01-01' "$work/root/etc/apt/$source_file"
run || fail "again: exit status $?"
[ "$(stat -c %Y "$work/root/etc/apt/$source_file")" = "$(date -d 2001-01-01 +%s)" ] || fail "again: rewritten"
sed -i 's|proxy.example.org:3142|old.example|' "$work/root/etc/apt/$source_file"
run || fail "outdated: exit status $?"
expect_source outdated http://proxy.example.org:3142/debian /usr/share/keyrings/debian-archive-keyring.gpg

# No Debian source for the running release: a clear message, nothing written.
machine bookworm sources.list 'deb https://vendor.example/linux/debian bookworm stable' \
  sources.list.d/old.list 'deb http://mirror.example.net/debian bullseye main'
if run; then fail "no source: succeeded"; fi
grep -q 'no Debian package source for the release "bookworm"' "$work/stderr" ||
  fail "no source: message '$(cat "$work/stderr")'"
expect_nothing_written "no source"

# The machine reaches trixie by a source of its own, or runs it: nothing to add.
machine bookworm sources.list 'deb http://mirror.example.net/debian bookworm main
deb http://mirror.example.net/debian trixie main'
run || fail "own trixie: exit status $?"
expect_nothing_written "own trixie"
machine trixie sources.list.d/debian.sources 'Types: deb
URIs: http://mirror.example.net/debian
Suites: trixie
Components: main'
run || fail "trixie: exit status $?"
expect_nothing_written trixie

[ "$failures" -eq 0 ] && echo "install-deps: package source checks passed"
exit $((failures > 0))
