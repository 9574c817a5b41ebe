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

# Makes the folder at Unix path $1 the prefix's Desktop.
set_wine_desktop() {
  wine reg add "$wine_shell_folders" /v Desktop /t REG_EXPAND_SZ /d "$(windows_path "$1")" /f \
    >/dev/null 2>"$HOME/reg-add.log" || { cat "$HOME/reg-add.log" >&2; return 1; }
}

# Puts the prefix's own default back.
reset_wine_desktop() {
  wine reg add "$wine_shell_folders" /v Desktop /t REG_EXPAND_SZ /d '%USERPROFILE%\Desktop' /f \
    >/dev/null
}
