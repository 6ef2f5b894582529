#!/usr/bin/env bash
# Installs, through apt, everything the build, the tests and the program need.
# Idempotent and quick when everything is already there.
#
# open62541 1.4 exists only from Debian 13 (trixie) on. On an older release it
# comes from trixie, reached through the same archive (or mirror, or proxy)
# that the machine's own package sources use for its release, and pinned low
# so that nothing else on the machine is upgraded from there.
#
# DEVAVEZ_ROOT is for the script's own test only: a folder standing in for
# "/" (its etc/os-release and etc/apt). The script then only writes the
# package source for open62541 there and installs nothing.
set -euo pipefail

root=${DEVAVEZ_ROOT:-}
apt_dir=$root/etc/apt
ua_release=trixie
ua_source=$apt_dir/sources.list.d/$ua_release.sources
ua_pin=$apt_dir/preferences.d/$ua_release-low
default_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

packages=(g++ cmake make qt6-base-dev qt6-translations-l10n nlohmann-json3-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev libcrypt-dev libxcb1-dev xdg-utils xvfb openbox xdotool x11-utils locales)
ua_packages=(libopen62541-1.4-dev libopen62541-1.4)

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[@]:-}"
}

running_release() {
  # shellcheck disable=SC1091
  (. "$root/etc/os-release" && echo "${VERSION_CODENAME:-}")
}

# Every "deb" entry of the package sources, in the order apt reads them, one
# line each: URI, suite, components (each after a blank), Signed-By, file.
oneline_entries() {
  awk '
    { sub(/#.*/, "") }
    $1 != "deb" { next }
    {
      signed = ""; i = 2
      if ($2 ~ /^\[/) {
        opts = ""
        while (i <= NF) { opts = opts " " $i; i++; if ($(i - 1) ~ /\]$/) break }
        if (match(opts, /signed-by=[^] ]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
      }
      comps = ""
      for (j = i + 2; j <= NF; j++) comps = comps " " $j
      printf "%s\t%s\t%s\t%s\t%s\n", $i, $(i + 1), comps, signed, FILENAME
    }' "$1"
}

deb822_entries() {
  awk '
    function flush(  u, s, n, m, a, b) {
      if (types ~ /(^| )deb( |$)/ && enabled != "no") {
        n = split(uris, u, " "); m = split(suites, s, " ")
        for (a = 1; a <= n; a++)
          for (b = 1; b <= m; b++)
            printf "%s\t%s\t %s\t%s\t%s\n", u[a], s[b], comps, signed, FILENAME
      }
      types = uris = suites = comps = signed = enabled = ""
    }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { next }  # a continued field: an inline key, which is no file
    {
      key = tolower(substr($0, 1, index($0, ":") - 1))
      val = substr($0, index($0, ":") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", val)
      if (key == "types") types = val
      else if (key == "uris") uris = val
      else if (key == "suites") suites = val
      else if (key == "components") comps = val
      else if (key == "signed-by") signed = val
      else if (key == "enabled") enabled = tolower(val)
    }
    END { flush() }' "$1"
}

source_entries() {
  local f
  [ -f "$apt_dir/sources.list" ] && oneline_entries "$apt_dir/sources.list"
  for f in "$apt_dir"/sources.list.d/*; do
    case $f in
      "$ua_source") ;;
      *.list) [ -f "$f" ] && oneline_entries "$f" ;;
      *.sources) [ -f "$f" ] && deb822_entries "$f" ;;
    esac
  done
  return 0
}

# Writes a file only when its text changes, so that a second run leaves it be.
write_if_changed() {
  local file=$1 text=$2
  [ -f "$file" ] && [ "$(cat "$file")" = "$text" ] && return 0
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$text" > "$file.new"
  mv "$file.new" "$file"
}

# The package source and the low pin of open62541's release, built from the
# entry of the running release's main archive. Gives 1, with a message, when
# the machine has no such entry.
configure_ua_source() {
  local release entries uri signed
  release=$(running_release)
  [ "$release" = "$ua_release" ] && return 0
  entries=$(source_entries)
  if printf '%s\n' "$entries" | awk -F'\t' -v r="$ua_release" '$2 == r { found = 1 } END { exit !found }'; then
    return 0 # the machine reaches that release by a source of its own
  fi
  read -r uri signed < <(printf '%s\n' "$entries" | awk -F'\t' -v r="$release" \
    '$2 == r && $3 ~ / main( |$)/ { print $1 "\t" $4; exit }') || true
  if [ -z "${uri:-}" ]; then
    echo "install-deps: no Debian package source for the release \"$release\" in $apt_dir" \
         "(sources.list or sources.list.d); open62541 1.4 is taken from \"$ua_release\" through the" \
         "same archive. Add the Debian archive or its mirror for \"$release\" and run again." >&2
    return 1
  fi
  case ${signed:-} in /*) ;; *) signed=$default_keyring ;; esac
  write_if_changed "$ua_source" "Types: deb
URIs: $uri
Suites: $ua_release
Components: main
Signed-By: $signed"
  write_if_changed "$ua_pin" "Package: *
Pin: release n=$ua_release
Pin-Priority: 50"
}

if [ -n "$root" ]; then
  configure_ua_source
  exit
fi

# The program's own locale: the tests of the decimal separator run under it too.
russian_locale=ru_RU.UTF-8
russian_locale_missing() {
  ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'
}

add_russian_locale() {
  russian_locale_missing || return 0
  grep -qx "$russian_locale UTF-8" /etc/locale.gen 2>/dev/null ||
    echo "$russian_locale UTF-8" >> /etc/locale.gen
  locale-gen >/dev/null
}

need=$(missing "${packages[@]}")
need_ua=$(missing "${ua_packages[@]}")
if [ -z "$need$need_ua" ] && ! russian_locale_missing; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  what="packages ($need $need_ua)"
  [ -z "$need$need_ua" ] && what="the locale $russian_locale"
  echo "install-deps: missing $what; run as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
[ -n "$need_ua" ] && configure_ua_source

[ -n "$need$need_ua" ] && apt-get update -qq
# shellcheck disable=SC2086
[ -n "$need" ] && apt-get install -y -qq --no-install-recommends $need
if [ -n "$need_ua" ]; then
  # Only these packages from that release; their dependencies as apt prefers.
  # shellcheck disable=SC2086
  [ "$(running_release)" != "$ua_release" ] && need_ua=$(printf '%s/'"$ua_release"' ' $need_ua)
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $need_ua
fi
add_russian_locale
exit 0
