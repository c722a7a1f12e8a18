# shellcheck shell=bash
# Sourced by the demo's scripts. The page's command codes by name, read from the
# launcher's own table of them, so that the demo keeps no second list:
#   load_page_commands HEADER    fills PAGE_COMMANDS[CODE]=NAME from the main window's
#                                namespace PageCommand of HEADER
#                                (Client/shell/html/PageCommands.h)
#   page_command_text CODE       "NAME (CODE)", or CODE alone when the table lacks it
#   named_page_command LINE      a launcher's log line "page command CODE" with the
#                                command's name; any other line as it is
declare -gA PAGE_COMMANDS=()

load_page_commands() {
  local code name
  while read -r code name; do
    PAGE_COMMANDS[$code]=$name
  done < <(sed -n '/^namespace PageCommand {/,/^}/ s/^constexpr int \([A-Za-z_][A-Za-z0-9_]*\) = \([0-9][0-9]*\);.*/\2 \1/p' "$1")
}

page_command_text() {
  local name="${PAGE_COMMANDS[$1]:-}"
  if [ -n "$name" ]; then printf '%s (%s)\n' "$name" "$1"; else printf '%s\n' "$1"; fi
}

# The main window's commands only: a dialog's own ("firewall page command") mean other things.
named_page_command() {
  if [[ "$1" =~ ^page\ command\ ([0-9]+)$ ]]; then
    printf 'page command %s\n' "$(page_command_text "${BASH_REMATCH[1]}")"
  else
    printf '%s\n' "$1"
  fi
}
