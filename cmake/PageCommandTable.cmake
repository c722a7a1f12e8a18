# Writes the page's command table, a script, from the launcher's own list of the codes:
#   cmake -DSOURCE=project -DHEADER=project/Client/shell/html/PageCommands.h -DOUTPUT=commands.js
#         -P PageCommandTable.cmake
# Each C++ namespace of the header becomes a frozen object of the same name, so that the
# page sends App.send(PageCommand.PatchesDownload) where the launcher takes
# PageCommand::PatchesDownload. A declaration inside a namespace that is not of the form
# "constexpr int Name = code;" stops the build: the page would lack that command.
file(READ "${HEADER}" header)
# Lines as a list: the header's own semicolons and brackets would cut or join list items.
string(REGEX REPLACE "[][;]" "" header "${header}")
string(REPLACE "\n" ";" lines "${header}")

# The archive names the header by its place in the sources, not on the build machine.
file(RELATIVE_PATH name "${SOURCE}" "${HEADER}")
set(script "// Generated from ${name} when the launcher is built; do not edit.\n")
set(table "")
foreach(line IN LISTS lines)
  if(line MATCHES "^namespace ([A-Za-z_][A-Za-z0-9_]*) {")
    set(table "${CMAKE_MATCH_1}")
    set(entries "")
  elseif(table STREQUAL "")
    continue()
  elseif(line MATCHES "^}")
    if(entries STREQUAL "")
      message(FATAL_ERROR "${HEADER}: namespace ${table} declares no command")
    endif()
    string(APPEND script "var ${table} = Object.freeze({\n${entries}\n});\n")
    set(table "")
  elseif(line MATCHES "^constexpr int ([A-Za-z_][A-Za-z0-9_]*) = ([0-9]+)$")
    if(NOT entries STREQUAL "")
      string(APPEND entries ",\n")
    endif()
    string(APPEND entries "    ${CMAKE_MATCH_1}: ${CMAKE_MATCH_2}")
  elseif(line MATCHES "^[ \t]*(//.*)?$")
    continue()
  else()
    message(FATAL_ERROR "${HEADER}: not a command the page's table can carry: ${line}")
  endif()
endforeach()
if(NOT table STREQUAL "")
  message(FATAL_ERROR "${HEADER}: namespace ${table} is not closed")
endif()

file(WRITE "${OUTPUT}.tmp" "${script}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
