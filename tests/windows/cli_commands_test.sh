#!/usr/bin/env bash
# One end-to-end case per command: tidex-cli.exe under wine on a Desktop that
# the prefix's registry value names, found through the real
# SHGetKnownFolderPath, with what Windows does differently: "\" in
# exclusions, names that ignore case, Windows error codes and texts, the
# recycle bin through PowerShell (the suite's fake).
#
#   cli_commands_test.sh CLI.exe FAKE_POWERSHELL_FOLDER COMMAND
set -euo pipefail
cli=$1
fake_powershell=$2
command=$3
trap 'echo "FAIL $command: line $LINENO exited with $?" >&2' ERR
here=$(dirname "$0")
# shellcheck source=wine_desktop.sh
. "$here/wine_desktop.sh"

# Inside the suite's temporary HOME, never the real one.
root=$(mktemp -d "$HOME/commands-test.XXXXXX")
desk=$root/Desktop
mkdir -p "$desk"
set_wine_desktop "$desk"
trap 'reset_wine_desktop; chmod -R u+w "$root"; rm -rf "$root"' EXIT

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL $command/$1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}
contains() {  # contains NAME NEEDLE HAYSTACK
  case $3 in
    *"$2"*) ;;
    *)
      echo "FAIL $command/$1: [$2] not in [$3]"
      failures=$((failures + 1))
      ;;
  esac
}
# Runs the program: its standard output in $out, its standard error in
# $err (both without CR), its exit status in $status.
cli() {
  set +e
  out=$(wine "$cli" "$@" 2>"$root/stderr")
  status=$?
  set -e
  out=${out//$'\r'/}
  err=$(tr -d '\r' <"$root/stderr")
}
# The names in a folder, sorted, on one line.
names() {
  (cd "$1" && LC_ALL=C ls -A | tr '\n' ' ' | sed 's/ $//')
}
win_desk=$(windows_path "$desk")
# $1 as a JSON string's contents ("\" doubled).
json_text() {
  printf '%s' "${1//\\/\\\\}"
}

case $command in
  get_organization_preview)
    echo a >"$desk/a.pdf"
    echo b >"$desk/◇名前.txt"
    echo c >"$desk/Report.PDF"
    : >"$desk/Links.lnk"
    : >"$desk/Site.Url"
    mkdir "$desk/site"
    # Excluded: the exact path with "\"; not excluded: the same path with
    # "/" or in other case.
    excluded="[\"$(json_text "$win_desk\\Report.PDF")\",\"${win_desk//\\//}/a.pdf\",\"$(json_text "$win_desk\\A.PDF")\"]"
    cli get_organization_preview "{\"prefix\":\"◇\",\"excluded\":$excluded}"
    check status 0 "$status"
    contains pdf '{"filename":"a.pdf","target_dir":"◇PDF"}' "$out"
    contains unicode '{"filename":"◇名前.txt","target_dir":"◇TXT"}' "$out"
    check rows 2 "$(grep -o '"filename"' <<<"$out" | wc -l)"
    # The Desktop folder itself excludes everything.
    cli get_organization_preview "{\"prefix\":\"◇\",\"excluded\":[\"$(json_text "$win_desk")\"]}"
    check everything-excluded '[]' "$out"
    check unchanged "Links.lnk Report.PDF Site.Url a.pdf site ◇名前.txt" "$(names "$desk")"
    ;;

  organize_files)
    mkdir "$desk/◇PDF"
    echo old >"$desk/◇PDF/report.pdf"
    echo new >"$desk/Report.PDF"
    echo text >"$desk/b.txt"
    cli organize_files '{"prefix":"◇","excluded":[]}'
    check result "0 2" "$status $out"
    # "Report.PDF" meets "report.pdf": the names ignore case, so it takes
    # the time-suffixed name and nothing is replaced.
    check pdf-folder 2 "$(find "$desk/◇PDF" -type f | wc -l)"
    check old-kept old "$(cat "$desk/◇PDF/report.pdf")"
    suffixed=$(find "$desk/◇PDF" -name 'Report_*.pdf')
    [[ $(basename "$suffixed") =~ ^Report_[0-9]{13}\.pdf$ ]] || check suffixed-name "Report_<ms>.pdf" "$suffixed"
    check new-moved new "$(cat "$suffixed")"
    check text b.txt "$(names "$desk/◇TXT")"
    # A link standing where a target folder should be (made on the host:
    # wine shows it as a reparse point) is refused and receives nothing.
    mkdir -p "$root/elsewhere"
    ln -s "$root/elsewhere" "$desk/◇JPG"
    echo photo >"$desk/a.jpg"
    cli organize_files '{"prefix":"◇","excluded":[]}'
    check link-refused "1 移動先にできません: $win_desk\\◇JPG（リンクです）" "$status $err"
    check link-empty "" "$(ls -A "$root/elsewhere")"
    check link-kept photo "$(cat "$desk/a.jpg")"
    ;;

  organize_today_files)
    echo now >"$desk/today.txt"
    echo old >"$desk/old.txt"
    touch -d '3 days ago' "$desk/old.txt"
    : >"$desk/shortcut.LNK"
    cli organize_today_files '{"todayPrefix":"▶","folderName":"会議","excluded":[]}'
    check result "0 1" "$status $out"
    # The local date by the zone rules Windows has for TZ (wine follows it).
    folder="▶$(date +%y%m%d)-会議"
    check today-folder "today.txt" "$(names "$desk/$folder")"
    check desktop "old.txt shortcut.LNK ▶$(date +%y%m%d)-会議" "$(names "$desk")"
    cli organize_today_files '{"todayPrefix":"▶","folderName":"a\\b","excluded":[]}'
    check separator "1 Invalid name. (os error 123)" "$status $err"
    cli organize_today_files '{"todayPrefix":"▶","folderName":"a:b","excluded":[]}'
    check stream-name "1 Invalid name. (os error 123)" "$status $err"
    ;;

  undo_last_operation)
    echo a >"$desk/a.pdf"
    mkdir -p "$desk/site"
    : >"$desk/site/index.html"
    out=$(printf '%s\n' \
      '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[]}}' \
      '{"cmd":"classify_folders","args":{"prefix":"◇","excluded":[],"rules":[{"name":"Web","extensions":["html"]}]}}' \
      '{"cmd":"undo_last_operation","args":{}}' \
      '{"cmd":"undo_last_operation","args":{}}' \
      '{"cmd":"undo_last_operation","args":{}}' | wine "$cli" | tr -d '\r')
    check session "$(printf '%s\n' '{"ok":1}' '{"ok":1}' '{"ok":1}' '{"ok":1}' \
      '{"error":"元に戻す履歴がありません。"}')" "$out"
    check restored "a.pdf site ◇PDF ◇Web" "$(names "$desk")"
    check content a "$(cat "$desk/a.pdf")"
    # A taken former place ends the undo, naming the entry in the way (here
    # a case variant takes it); once it is moved aside, undo finishes.
    coproc session { wine "$cli"; }
    echo '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[]}}' >&"${session[1]}"
    read -r first <&"${session[0]}"
    echo taken >"$desk/A.PDF"
    echo '{"cmd":"undo_last_operation","args":{}}' >&"${session[1]}"
    read -r second <&"${session[0]}"
    check taken-kept taken "$(cat "$desk/A.PDF")"
    check moved-kept a "$(cat "$desk/◇PDF/a.pdf")"
    mv "$desk/A.PDF" "$root/aside.pdf"
    echo '{"cmd":"undo_last_operation","args":{}}' >&"${session[1]}"
    read -r third <&"${session[0]}"
    eval "exec ${session[1]}>&-"
    wait "$session_PID" || true
    check taken-organize '{"ok":1}' "${first%$'\r'}"
    check taken-undo \
      "{\"error\":\"$(json_text "$win_desk\\a.pdf"): File already exists. (os error 183)\"}" \
      "${second%$'\r'}"
    check cleared-undo '{"ok":1}' "${third%$'\r'}"
    check cleared-restored a "$(cat "$desk/a.pdf")"
    ;;

  get_classification_preview)
    mkdir -p "$desk/site" "$desk/tool" "$desk/◇Web" "$desk/notes"
    : >"$desk/site/INDEX.HTML"
    : >"$desk/tool/main.py"
    : >"$desk/◇Web/x.html"
    cli get_classification_preview \
      "{\"prefix\":\"◇\",\"excluded\":[\"$(json_text "$win_desk\\notes")\"],\"rules\":[{\"name\":\"Web\",\"extensions\":[\"html\"]},{\"name\":\"Py\",\"extensions\":[\"py\"]}]}"
    check status 0 "$status"
    contains site '{"folder_name":"site","category":"◇Web"}' "$out"
    contains tool '{"folder_name":"tool","category":"◇Py"}' "$out"
    check rows 2 "$(grep -o '"folder_name"' <<<"$out" | wc -l)"
    ;;

  classify_folders)
    mkdir -p "$desk/site" "$desk/plain"
    : >"$desk/site/index.html"
    cli classify_folders '{"prefix":"◇","excluded":[],"rules":[{"name":"Web","extensions":["html"]}]}'
    check result "0 2" "$status $out"
    check web site "$(names "$desk/◇Web")"
    check none plain "$(names "$desk/◇NoCategories")"
    # A file where the category folder should be: the target is refused,
    # named, and the file stays as it was.
    rm -rf "${desk:?}"/*
    echo file >"$desk/◇NoCategories"
    mkdir "$desk/other"
    cli classify_folders '{"prefix":"◇","excluded":[],"rules":[]}'
    check failure "1 移動先にできません: $win_desk\\◇NoCategories（フォルダではありません）" "$status $err"
    check file-kept file "$(cat "$desk/◇NoCategories")"
    check folder-kept "other ◇NoCategories" "$(names "$desk")"
    ;;

  delete_duplicate_files)
    echo photo >"$desk/photo.jpg"
    echo copy >"$desk/Photo (1).JPG"
    echo memo >"$desk/memo.txt"
    echo copy >"$desk/memo - コピー.txt"
    echo doc >"$desk/a.txt"
    echo copy >"$desk/a (1).txt"
    chmod a-w "$desk/a (1).txt"
    echo orphan >"$desk/orphan (1).txt"
    cli delete_duplicate_files '{"excluded":[]}'
    check result "0 3" "$status $out"
    check desktop "a.txt memo.txt orphan (1).txt photo.jpg" "$(names "$desk")"
    check original photo "$(cat "$desk/photo.jpg")"
    ;;

  get_duplicate_preview)
    printf photo >"$desk/photo.jpg"
    printf photo >"$desk/Photo (1).JPG"
    printf memo >"$desk/memo.txt"
    printf 'a copy' >"$desk/memo - コピー.txt"
    printf orphan >"$desk/orphan (1).txt"
    cli get_duplicate_preview '{"excluded":[]}'
    check status 0 "$status"
    contains same '{"filename":"Photo (1).JPG","base":"Photo.JPG","size":5,"same_content":true}' "$out"
    contains differs '{"filename":"memo - コピー.txt","base":"memo.txt","size":6,"same_content":false}' "$out"
    check rows 2 "$(grep -o '"filename"' <<<"$out" | wc -l)"
    # Only the names given go, each still checked as a copy.
    cli delete_duplicate_files '{"excluded":[],"only":["Photo (1).JPG","orphan (1).txt","memo.txt"]}'
    check only "0 1" "$status $out"
    check desktop "memo - コピー.txt memo.txt orphan (1).txt photo.jpg" "$(names "$desk")"
    ;;

  get_new_folder_preview)
    mkdir -p "$desk/新しいフォルダー" "$desk/新しいフォルダー (2)" "$desk/New folder"
    : >"$desk/新しいフォルダー (2)/keep.txt"
    cli get_new_folder_preview '{"excluded":[]}'
    check result '0 [{"filename":"新しいフォルダー"}]' "$status $out"
    cli delete_new_folders '{"excluded":[],"only":[]}'
    check only-none "0 0" "$status $out"
    check desktop "New folder 新しいフォルダー 新しいフォルダー (2)" "$(names "$desk")"
    ;;

  get_recycle_bin_size)
    # SHQueryRecycleBinW; wine keeps its recycle bin in the suite HOME's
    # freedesktop trash.
    trash=${XDG_DATA_HOME:-$HOME/.local/share}/Trash
    cli get_recycle_bin_size
    check empty '0 {"items":0,"bytes":0}' "$status $out"
    mkdir -p "$trash/files" "$trash/info"
    printf 12345 >"$trash/files/a.txt"
    printf '[Trash Info]\nPath=/tmp/a.txt\nDeletionDate=2026-01-01T00:00:00\n' >"$trash/info/a.txt.trashinfo"
    cli get_recycle_bin_size
    rm -rf "$trash"
    check one-item '0 {"items":1,"bytes":5}' "$status $out"
    ;;

  delete_new_folders)
    mkdir -p "$desk/新しいフォルダー" "$desk/新しいフォルダー (2)" "$desk/New folder"
    : >"$desk/新しいフォルダー (2)/keep.txt"
    cli delete_new_folders "{\"excluded\":[]}"
    check result "0 1" "$status $out"
    check desktop "New folder 新しいフォルダー (2)" "$(names "$desk")"
    ;;

  empty_recycle_bin)
    win_fake=$(windows_path "$fake_powershell")
    for case in "+42=42" "  1234"$'\r\n'"=1234" "-5=0" "18446744073709551616=0" "=0"; do
      printed=${case%=*}
      TIDEX_FAKE_POWERSHELL_PRINT=$printed WINEPATH=$win_fake cli empty_recycle_bin
      check "printed [$printed]" "0 ${case##*=}" "$status $out"
    done
    WINEPATH=$win_fake cli empty_recycle_bin
    check prints-nothing "0 0" "$status $out"
    # Without powershell on PATH (wine's own stub is reached only through it).
    set +e
    out=$(wine cmd /c "set PATH=$(windows_path "$root")&& $(windows_path "$cli") empty_recycle_bin" 2>&1)
    status=$?
    set -e
    check not-found "1 program not found" "$status ${out//$'\r'/}"
    ;;

  get_history_rows | find_in_history)
    # One session keeps its history: organise, read the record, search it
    # (full-width forms folded without ICU's normalisation data), undo.
    echo a >"$desk/Report.pdf"
    echo b >"$desk/memo.txt"
    set +e
    out=$(printf '%s\n' \
      '{"cmd":"organize_files","args":{"prefix":"◇","excluded":[]}}' \
      '{"cmd":"get_history_rows","args":{"batch":1,"first":0,"count":1000}}' \
      '{"cmd":"get_history_rows","args":{"batch":1,"first":0,"count":10,"text":"ＲＥＰＯＲＴ"}}' \
      '{"cmd":"find_in_history","args":{"text":"MEMO"}}' \
      '{"cmd":"undo_last_operation"}' \
      '{"cmd":"get_history_rows","args":{"batch":1,"first":0,"count":10}}' \
      '{"cmd":"find_in_history","args":{"text":"memo"}}' | wine "$cli" 2>"$root/stderr")
    status=$?
    set -e
    out=${out//$'\r'/}
    check status 0 "$status"
    mapfile -t lines <<<"$out"
    check organised '{"ok":2}' "${lines[0]}"
    contains report "\"filename\":\"Report.pdf\",\"from\":\"$(json_text "$win_desk")\",\"to\":\"$(json_text "$win_desk\\◇PDF")\"}" "${lines[1]}"
    contains total '"kind":"moves","total":2' "${lines[1]}"
    contains found '"total":1,"rows":[{"index":' "${lines[2]}"
    contains found-report '"filename":"Report.pdf"' "${lines[2]}"
    check matches '{"ok":[{"batch":1,"count":1}]}' "${lines[3]}"
    check undone '{"ok":2}' "${lines[4]}"
    check gone '{"ok":null}' "${lines[5]}"
    check gone-from-search '{"ok":[]}' "${lines[6]}"
    ;;

  *)
    echo "unknown command $command" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$command: all checks passed"
