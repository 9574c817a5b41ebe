#!/usr/bin/env bash
# The Debian package as a user gets it. Built by CPack from the build, it
# holds exactly the program's files, lintian finds nothing to report, and
# AppStream validates the tree it installs. Then, as root: installed with
# apt-get, used as an installed program (the identity, the page, tidex-cli on
# a temporary Desktop as an ordinary user, the manuals, the menu entry's Exec
# and icons), removed, and nothing of it is left.
#
# The machine is left as it was: a tidex package installed before is put back
# (repacked by dpkg-repack), packages that the installation brought in are
# removed with it, and the list of installed packages is the same at the end.
# One run at a time per machine (a lock), since the installed package is the
# machine's. Not root: the checks of the package run, the installation is
# skipped (exit 77).
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 src=$2 version=$3
id=com.velmora.tidex

work=$(mktemp -d)
chmod 755 "$work"  # apt reads the package as its own user
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache XDG_CONFIG_HOME=$work/home/.config
export LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive
mkdir -p "$HOME"
trap 'rm -rf "$work"' EXIT
apt=(apt-get -q -y -o DPkg::Lock::Timeout=300)

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    fail "$1: expected [$2], got [$3]"
  fi
}
started=$(date +%s.%N)
phase_start=$started
phase() {  # the time of the phase that just ended
  local now
  now=$(date +%s.%N)
  awk -v a="$phase_start" -v b="$now" -v name="$1" 'BEGIN { printf "time %-28s %6.1f s\n", name, b - a }'
  phase_start=$now
}
finish() {
  awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "time %-28s %6.1f s\n", "total", b - a }'
  if [ "$failures" -ne 0 ]; then
    echo "package: $failures checks failed"
    exit 1
  fi
}

for tool in cpack dpkg-deb lintian appstreamcli file; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is missing (scripts/install-deps.sh)"; exit 1; }
done

# --- The package ------------------------------------------------------------------
arch=$(dpkg --print-architecture)
deb=$work/out/tidex_${version}_${arch}.deb
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  [ ! -f "$deb" ]; then
  cat "$work/cpack.log"
  echo "FAIL cpack wrote no $deb"
  exit 1
fi
chmod 755 "$work/out"
phase "build the package"

field() { dpkg-deb -f "$deb" "$1"; }
check "package name" tidex "$(field Package)"
check "version" "$version" "$(field Version)"
check "section and priority" "utils optional" "$(field Section) $(field Priority)"
# The libraries found by dpkg-shlibdeps, and what the program loads that no
# library reference shows.
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//')
for dependency in libc6 libqt6webenginecore6 libqt6webenginecore6-bin libqt6webengine6-data \
  qt6-qpa-plugins qt6-translations-l10n fonts-noto-cjk 'default-dbus-session-bus|dbus-session-bus'; do
  grep -qxF "$dependency" <<<"$depends" || fail "Depends lacks $dependency: $(field Depends)"
done

# Exactly the program's files (folders aside).
expected_files="/usr/bin/tidex
/usr/bin/tidex-cli
/usr/share/applications/$id.desktop
/usr/share/doc/tidex/changelog.gz
/usr/share/doc/tidex/copyright
/usr/share/icons/hicolor/128x128/apps/$id.png
/usr/share/icons/hicolor/256x256/apps/$id.png
/usr/share/icons/hicolor/32x32/apps/$id.png
/usr/share/icons/hicolor/scalable/apps/$id.svg
/usr/share/man/man1/tidex-cli.1.gz
/usr/share/man/man1/tidex.1.gz
/usr/share/metainfo/$id.metainfo.xml"
contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' <<<"$contents" | sort)
dirs=$(awk '$1 ~ /^d/ { sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }' <<<"$contents" | sort)
check "the package's files" "$expected_files" "$files"
check "owners" "root/root" "$(awk '{ print $2 }' <<<"$contents" | sort -u)"

# lintian: nothing at all to report, not even a pedantic note. A tag kept on
# purpose would be listed here with its reason.
lintian_kept=()
tags=$(lintian --pedantic --display-info "$deb" 2>&1 | grep -E '^[EWIPX]: ' || true)
for kept in "${lintian_kept[@]}"; do
  tags=$(grep -vF "$kept" <<<"$tags" || true)
done
if [ -n "$tags" ]; then fail "lintian: $tags"; else echo "ok   lintian reports nothing"; fi
phase "lintian"

# The installed tree as AppStream sees it: the metainfo, the entry it
# launches, the icons.
dpkg-deb -x "$deb" "$work/tree"
tree=$(appstreamcli validate-tree --no-net --pedantic --no-color "$work/tree" 2>&1) ||
  fail "appstreamcli validate-tree: $tree"
grep -Eq '^ *(E|W): ' <<<"$tree" && fail "appstreamcli validate-tree: $tree"
file -b "$work/tree/usr/bin/tidex" | grep -q ', stripped' || fail "tidex is not stripped"
phase "validate the tree"

if [ "$(id -u)" -ne 0 ]; then
  finish
  echo "SKIP: installing the package needs root (CI runs as root)"
  exit 77
fi
for tool in apt-get dpkg-repack setpriv flock man node desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is missing (scripts/install-deps.sh)"; exit 1; }
done
if [ ! -d "$src/tests/e2e/node_modules/puppeteer-core" ]; then
  echo "FAIL tests/e2e has no npm packages (make runs npm ci there)"
  exit 1
fi

# --- As root: install, use, remove -----------------------------------------------
# One run per machine at a time: the installed package is the machine's.
exec 9>/run/lock/tidex-package-test.lock
flock -w 600 9 || { echo "FAIL another package test holds the lock"; exit 1; }
# Present while this test's package is installed: a package found installed
# beside it was left by a run that was killed, and is not put back.
marker=/var/tmp/tidex-package-test.installed

packages() {  # every package that dpkg knows, with its version and state
  dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n' | sort
}
installed_names() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' | awk '$1 == "ii" { print $2 }' | sort; }

installed=no   # this test's tidex is installed
saved=         # the repacked package that was installed before
was_auto=no
brought_in=()  # packages that the installation added
restore_machine() {
  set +e
  if [ "$installed" = yes ]; then
    "${apt[@]}" purge tidex >"$work/purge-on-exit.log" 2>&1
    installed=no
  fi
  if [ ${#brought_in[@]} -gt 0 ]; then
    echo "removing what the installation brought in: ${brought_in[*]}"
    "${apt[@]}" purge "${brought_in[@]}" >"$work/purge-brought-in.log" 2>&1
    brought_in=()
  fi
  rm -f "$marker"
  if [ -n "$saved" ]; then
    "${apt[@]}" install "$saved" >"$work/restore.log" 2>&1 || cat "$work/restore.log"
    [ "$was_auto" = yes ] && apt-mark auto tidex >/dev/null
    saved=
  fi
  rm -rf "$work"
}
trap restore_machine EXIT
trap 'exit 1' INT TERM HUP

before=$(packages)
prior=$(dpkg-query -W -f='${Status}' tidex 2>/dev/null || true)
case "$prior" in
  "" | "unknown ok not-installed" | "purge ok not-installed" | "deinstall ok not-installed") ;;
  "install ok installed")
    if [ -e "$marker" ]; then
      echo "purging the tidex that a killed run of this test left installed"
      "${apt[@]}" purge tidex >"$work/purge-stale.log" 2>&1 || { cat "$work/purge-stale.log"; exit 1; }
      rm -f "$marker"
      before=$(packages)
    else
      prior_version=$(dpkg-query -W -f='${Version}' tidex)
      mkdir -p "$work/saved" && chmod 755 "$work/saved"
      (cd "$work/saved" && dpkg-repack tidex >"$work/repack.log" 2>&1) || { cat "$work/repack.log"; exit 1; }
      saved=$(echo "$work"/saved/tidex_*.deb)
      apt-mark showauto tidex | grep -qx tidex && was_auto=yes
      echo "tidex $prior_version was installed: repacked, and put back after the test"
      "${apt[@]}" purge tidex >"$work/purge-prior.log" 2>&1 || { cat "$work/purge-prior.log"; exit 1; }
    fi
    ;;
  *)
    trap 'rm -rf "$work"' EXIT
    echo "SKIP: the tidex package is in the state \"$prior\"; the test would change it"
    exit 77
    ;;
esac
existing_dirs=$(for d in $dirs; do [ -d "$d" ] && echo "$d"; done)
names_before=$(installed_names)
phase "record the machine"

touch "$marker"
installed=yes
if ! "${apt[@]}" install "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "apt-get install $deb"
  finish
fi
mapfile -t brought_in < <(comm -13 <(echo "$names_before") <(installed_names) | grep -vx "tidex:$arch" || true)
[ ${#brought_in[@]} -eq 0 ] || echo "note: the installation brought in ${brought_in[*]}"
phase "apt-get install"

check "dpkg's record" "install ok installed $version" "$(dpkg-query -W -f='${Status} ${Version}' tidex)"
check "tidex on PATH" /usr/bin/tidex "$(command -v tidex)"
check "tidex-cli on PATH" /usr/bin/tidex-cli "$(command -v tidex-cli)"

# An ordinary user with a temporary HOME and Desktop.
user_home=$work/user
mkdir -p "$user_home/Desktop/project" "$user_home/.config" "$user_home/.local/share"
printf 'pdf\n' >"$user_home/Desktop/report.pdf"
printf '議事\n' >"$user_home/Desktop/議事録 最終.docx"
printf 'read me\n' >"$user_home/Desktop/README"
printf 'keep\n' >"$user_home/Desktop/keep.txt"
printf '[InternetShortcut]\n' >"$user_home/Desktop/site.URL"
chown -R 65534:65534 "$user_home"
as_user() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$user_home" LANG=C.UTF-8 "$@"
}
check "tidex --version" "Tidex $version ($id)" "$(as_user tidex --version | head -1)"
node "$src/tests/package/page_ready.mjs" /usr/bin/tidex || fail "the installed tidex did not show its page"

desktop=$user_home/Desktop
args='{"prefix":"◇","excluded":["'$desktop'/keep.txt"]}'
session=$(printf '%s\n' "{\"cmd\":\"organize_files\",\"args\":$args}" '{"cmd":"undo_last_operation"}' |
  as_user tidex-cli)
check "a tidex-cli session organises and undoes" '{"ok":3}
{"ok":3}' "$session"
# Undo moves the files back and leaves the folders it made, empty.
check "the Desktop after the undo" \
  "README keep.txt project report.pdf site.URL ◇DOCX ◇NO_EXTENSION ◇PDF 議事録 最終.docx" \
  "$(cd "$desktop" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')"
check "the folders left by the undo are empty" "" "$(find "$desktop"/◇* -mindepth 1)"
check "tidex-cli organize_files" 3 "$(as_user tidex-cli organize_files "$args")"
check "the Desktop after organising" "keep.txt project site.URL ◇DOCX ◇NO_EXTENSION ◇PDF" \
  "$(cd "$desktop" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')"
check "report.pdf kept its contents" pdf "$(cat "$desktop/◇PDF/report.pdf")"
check "the docx kept its contents" 議事 "$(cat "$desktop/◇DOCX/議事録 最終.docx")"
check "README kept its contents" "read me" "$(cat "$desktop/◇NO_EXTENSION/README")"

check "man -w tidex-cli" /usr/share/man/man1/tidex-cli.1.gz "$(man -w tidex-cli)"
check "man -w tidex" /usr/share/man/man1/tidex.1.gz "$(man -w tidex)"
MANPAGER=cat MANWIDTH=80 man tidex-cli 2>/dev/null | grep -q 'tidex-cli COMMAND \[ARGS_JSON\]' ||
  fail "man tidex-cli does not show the synopsis"

entry=/usr/share/applications/$id.desktop
out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
exec_word=$(sed -n 's/^Exec=//p' "$entry" | head -1 | awk '{ print $1 }')
check "the entry's Exec resolves" /usr/bin/tidex "$(as_user sh -c "command -v '$exec_word'")"
check "the entry's TryExec resolves" /usr/bin/tidex \
  "$(as_user sh -c "command -v '$(sed -n 's/^TryExec=//p' "$entry")'")"
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 32x32 128x128 256x256; do
  check "icon $size" "PNG image data, ${size/x/ x }" \
    "$(file -b "/usr/share/icons/hicolor/$size/apps/$icon.png" | cut -d, -f1-2)"
done
[ -s "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
phase "use the installed program"

if ! "${apt[@]}" purge tidex >"$work/purge.log" 2>&1; then
  cat "$work/purge.log"
  fail "apt-get purge tidex"
fi
installed=no
rm -f "$marker"
check "dpkg's record after the purge" "" \
  "$(dpkg-query -W -f='${db:Status-Abbrev}' tidex 2>/dev/null | grep -v '^un' || true)"
for f in $files; do
  [ -e "$f" ] || [ -L "$f" ] && fail "left after the purge: $f"
done
for d in $dirs; do
  grep -qxF "$d" <<<"$existing_dirs" && continue
  [ -d "$d" ] && fail "folder left after the purge: $d"
done
echo "ok   nothing of the package is left"
phase "apt-get purge"

restore_machine
trap - EXIT
after=$(packages)
if [ "$before" = "$after" ]; then
  echo "ok   the installed packages are as before the test"
else
  fail "the installed packages changed: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]')"
fi
phase "restore the machine"
finish
echo "package: all checks passed"
