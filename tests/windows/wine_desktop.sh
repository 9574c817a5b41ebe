# Sourced by the end-to-end scripts: the Desktop of the suite's wine prefix,
# through the "User Shell Folders" value that SHGetKnownFolderPath reads.
# The value is shared by the whole prefix: callers hold CTest's
# wine-shell-folders lock.

wine_shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'

# The Windows form of a Unix path (wine's drive Z: is the Unix root).
windows_path() {
  local path
  path=$(realpath -m "$1")
  printf 'Z:%s' "${path//\//\\}"
}

# Makes the folder at Unix path $1 the prefix's Desktop. reg.exe has been
# seen to exit 1 without a word while the machine was loaded, so a failed
# write is tried again (three times in all), each failure reported.
set_wine_desktop() {
  local attempt status
  for attempt in 1 2 3; do
    status=0
    wine reg add "$wine_shell_folders" /v Desktop /t REG_EXPAND_SZ /d "$(windows_path "$1")" /f \
      >/dev/null 2>"$HOME/reg-add.log" || status=$?
    [ "$status" -eq 0 ] && return 0
    echo "reg add of the Desktop value failed (attempt $attempt, status $status):" >&2
    cat "$HOME/reg-add.log" >&2
  done
  return 1
}

# Puts the prefix's own default back.
reset_wine_desktop() {
  wine reg add "$wine_shell_folders" /v Desktop /t REG_EXPAND_SZ /d '%USERPROFILE%\Desktop' /f \
    >/dev/null
}
