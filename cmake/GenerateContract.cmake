# Writes the code that the contract between page and program
# (contract/contract.json) implies, so that it is declared once:
#   CXX_DIR/contract/commands.hpp  the commands, their arguments in decoding
#                                  order with their types and bounds (core)
#   CXX_DIR/contract/handlers.hpp  one handler declaration per command and the
#                                  dispatch that decodes and calls it (core)
#   CXX_DIR/contract/shell.hpp     the facility and event names (shell)
#   TS_FILE                        the page's types of every call and event
# A file is written only when its text changes, so an unchanged contract
# rebuilds nothing. Used two ways:
#   include(cmake/GenerateContract.cmake) then
#     tidex_generate_contract(CONTRACT FILE [CXX_DIR DIR] [TS_FILE FILE]
#                             [COMMANDS_VAR VAR])  at configure time; VAR gets
#                             the command names in their order
#   cmake -DCONTRACT=FILE [-DCXX_DIR=DIR] [-DTS_FILE=FILE] -P GenerateContract.cmake
# A contract the generator cannot map fails with the entry and what is wrong.

cmake_minimum_required(VERSION 3.25)

# --- Reading -----------------------------------------------------------------

# Stops with `where` (the entry) and what is wrong (the texts in ARGN, joined).
function(_contract_fail where)
  string(CONCAT what ${ARGN})
  message(FATAL_ERROR "contract: ${where}: ${what}")
endfunction()

# out = the member `path...` of `json`, failing with `where` when missing.
function(_contract_get out json where)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    _contract_fail("${where}" "${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# out = the member `path...` of `json`, or `fallback` when missing.
function(_contract_get_or out fallback json)
  string(JSON value ERROR_VARIABLE error GET "${json}" ${ARGN})
  if(error)
    set(value "${fallback}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(_contract_length out json where)
  string(JSON value ERROR_VARIABLE error LENGTH "${json}" ${ARGN})
  if(error)
    _contract_fail("${where}" "${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# "get_organization_preview" or "dialog:ask" -> "GetOrganizationPreview", "DialogAsk".
function(_contract_camel out text)
  string(REGEX REPLACE "[^A-Za-z0-9]+" ";" parts "${text}")
  set(result "")
  foreach(part IN LISTS parts)
    string(SUBSTRING "${part}" 0 1 first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND result "${first}${rest}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# "todayPrefix" -> "today_prefix".
function(_contract_snake out text)
  string(REGEX REPLACE "([A-Z])" "_\\1" text "${text}")
  string(TOLOWER "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fails unless `value` is a non-negative integer.
function(_contract_bound value where name)
  if(NOT value MATCHES "^[0-9]+$")
    _contract_fail("${where}" "${name} must be a non-negative integer, not \"${value}\"")
  endif()
endfunction()

# The TypeScript of a type that is an object {"oneOf": [TEXT...]}.
function(_contract_one_of out type_json where)
  _contract_length(count "${type_json}" "${where}" oneOf)
  if(count EQUAL 0)
    _contract_fail("${where}" "oneOf lists no value")
  endif()
  math(EXPR last "${count} - 1")
  set(values "")
  foreach(i RANGE ${last})
    _contract_get(value "${type_json}" "${where}" oneOf ${i})
    if(NOT value MATCHES "^[A-Za-z0-9 _.:-]*$")
      _contract_fail("${where}" "the value \"${value}\" has characters a name never needs")
    endif()
    list(APPEND values "'${value}'")
  endforeach()
  list(JOIN values " | " ts)
  set(${out} "${ts}" PARENT_SCOPE)
endfunction()

# Reads the type at `path...` of `json`. Sets in the caller:
#   ${prefix}_TS      its TypeScript
#   ${prefix}_KIND    string, string list, record list, record or null, count, boolean,
#                     null, one of
#   ${prefix}_RECORD  the record's name for a record list or a record or null
function(_contract_type prefix records json where)
  string(JSON kind ERROR_VARIABLE error TYPE "${json}" ${ARGN})
  if(error)
    _contract_fail("${where}" "${error}")
  endif()
  set(record "")
  if(kind STREQUAL "OBJECT")
    _contract_get(object "${json}" "${where}" ${ARGN})
    _contract_one_of(ts "${object}" "${where}")
    set(kind "one of")
  else()
    _contract_get(name "${json}" "${where}" ${ARGN})
    if(name STREQUAL "string")
      set(ts "string")
    elseif(name STREQUAL "string list")
      set(ts "string[]")
    elseif(name STREQUAL "count")
      set(ts "number")
    elseif(name STREQUAL "boolean" OR name STREQUAL "null")
      set(ts "${name}")
    elseif(name MATCHES "^([A-Za-z][A-Za-z0-9]*) or null$")
      set(record "${CMAKE_MATCH_1}")
      if(NOT record IN_LIST records)
        _contract_fail("${where}" "no record \"${record}\" under \"records\"")
      endif()
      set(ts "${record} | null")
      set(name "record or null")
    elseif(name IN_LIST records)
      set(record "${name}")
      set(ts "${name}")
      set(name "record")
    elseif(name MATCHES "^([A-Za-z][A-Za-z0-9]*) list$")
      set(record "${CMAKE_MATCH_1}")
      if(NOT record IN_LIST records)
        _contract_fail("${where}" "no record \"${record}\" under \"records\"")
      endif()
      set(ts "${record}[]")
      set(name "record list")
    else()
      _contract_fail("${where}" "unknown type \"${name}\" (string, string list, RECORD list, "
                                "RECORD or null, count, boolean, null or {\"oneOf\": [...]})")
    endif()
    set(kind "${name}")
  endif()
  set(${prefix}_TS "${ts}" PARENT_SCOPE)
  set(${prefix}_KIND "${kind}" PARENT_SCOPE)
  set(${prefix}_RECORD "${record}" PARENT_SCOPE)
endfunction()

# One argument or record field of a call that the bridge decodes: its C++
# type and its line of the argument table. `records` are the record names.
# Sets ${prefix}_CXX (the C++ type) and ${prefix}_ROW ("{key, Type, bytes, items}").
function(_contract_decoded prefix records json where)
  _contract_get(key "${json}" "${where}" key)
  _contract_type(type "${records}" "${json}" "${where} `${key}`" type)
  set(bytes 0)
  set(items 0)
  if(type_KIND STREQUAL "string")
    _contract_get(bytes "${json}" "${where} `${key}` (a string needs maxBytes)" maxBytes)
    set(cxx "std::string")
    set(enum "kString")
  elseif(type_KIND STREQUAL "string list")
    _contract_get(items "${json}" "${where} `${key}` (a list needs maxItems)" maxItems)
    _contract_get(bytes "${json}" "${where} `${key}` (a string list needs maxItemBytes)"
                  maxItemBytes)
    set(cxx "std::vector<std::string>")
    set(enum "kStringList")
  elseif(type_KIND STREQUAL "record list")
    _contract_get(items "${json}" "${where} `${key}` (a list needs maxItems)" maxItems)
    set(cxx "std::vector<commands::${type_RECORD}>")
    set(enum "kRecordList")
  else()
    _contract_fail("${where} `${key}`" "the bridge decodes strings, string lists and record "
                                       "lists, not ${type_KIND}")
  endif()
  _contract_bound("${bytes}" "${where} `${key}`" "the byte bound")
  _contract_bound("${items}" "${where} `${key}`" "the item bound")
  set(${prefix}_CXX "${cxx}" PARENT_SCOPE)
  set(${prefix}_ROW "{\"${key}\", Type::${enum}, ${bytes}, ${items}}" PARENT_SCOPE)
endfunction()

# Writes `content` to `path` unless the file already holds it.
function(_contract_write path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${path}" "${content}")
endfunction()

# A doc text as a comment of `indent`, or nothing.
function(_contract_doc out doc indent style)
  if(doc STREQUAL "")
    set(${out} "" PARENT_SCOPE)
  elseif(style STREQUAL "ts")
    set(${out} "${indent}/** ${doc} */\n" PARENT_SCOPE)
  else()
    set(${out} "${indent}// ${doc}\n" PARENT_SCOPE)
  endif()
endfunction()

# --- Generating --------------------------------------------------------------

function(tidex_generate_contract)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "CONTRACT;CXX_DIR;TS_FILE;COMMANDS_VAR" "")
  if(NOT arg_CONTRACT)
    message(FATAL_ERROR "tidex_generate_contract: CONTRACT FILE is required")
  endif()
  file(READ "${arg_CONTRACT}" contract)
  string(JSON error_check ERROR_VARIABLE parse_error TYPE "${contract}")
  if(parse_error)
    _contract_fail("${arg_CONTRACT}" "${parse_error}")
  endif()
  set(generated_by "Generated by cmake/GenerateContract.cmake from contract/contract.json")

  # Records: TypeScript interfaces; the fields of records that commands
  # take as arguments also become C++ tables of bounds.
  _contract_get(records_json "${contract}" "records" records)
  _contract_length(record_count "${contract}" "records" records)
  set(records "")
  if(record_count GREATER 0)
    math(EXPR last "${record_count} - 1")
    foreach(i RANGE ${last})
      string(JSON name MEMBER "${records_json}" ${i})
      if(NOT name MATCHES "^[A-Z][A-Za-z0-9]*$")
        _contract_fail("record \"${name}\"" "a record's name is a C++ and TypeScript type name")
      endif()
      list(APPEND records "${name}")
    endforeach()
  endif()
  set(ts_records "")
  set(cxx_records "")
  foreach(record IN LISTS records)
    _contract_get(record_json "${records_json}" "record ${record}" ${record})
    _contract_get_or(doc "" "${record_json}" doc)
    _contract_doc(doc_ts "${doc}" "" ts)
    string(APPEND ts_records "\n${doc_ts}export interface ${record} {\n")
    _contract_length(field_count "${record_json}" "record ${record}" fields)
    math(EXPR last "${field_count} - 1")
    set(${record}_FIELDS "")
    set(${record}_STRINGS TRUE)
    set(decodable TRUE)
    set(rows "")
    set(names "")
    foreach(f RANGE ${last})
      _contract_get(field "${record_json}" "record ${record}" fields ${f})
      _contract_get(key "${field}" "record ${record} field ${f}" key)
      if(NOT key MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
        _contract_fail("record ${record}" "the field \"${key}\" is not a name")
      endif()
      _contract_type(type "${records}" "${field}" "record ${record} `${key}`" type)
      # An optional field may be left out (the page's TypeScript only).
      _contract_get_or(optional "false" "${field}" optional)
      if(optional)
        string(APPEND ts_records "  ${key}?: ${type_TS};\n")
      else()
        string(APPEND ts_records "  ${key}: ${type_TS};\n")
      endif()
      list(APPEND ${record}_FIELDS "${key}")
      if(NOT type_KIND STREQUAL "string")
        set(${record}_STRINGS FALSE)
      endif()
      string(JSON has_bound ERROR_VARIABLE no_bound GET "${field}" maxBytes)
      string(JSON has_items ERROR_VARIABLE no_items GET "${field}" maxItems)
      if(no_bound AND no_items)
        set(decodable FALSE)
      else()
        _contract_decoded(decoded "${records}" "${field}" "record ${record}")
        _contract_camel(field_camel "${key}")
        string(APPEND rows "inline constexpr Argument k${record}${field_camel}${decoded_ROW};\n")
        list(APPEND names "k${record}${field_camel}")
      endif()
    endforeach()
    string(APPEND ts_records "}\n")
    set(${record}_FIELDS "${${record}_FIELDS}")
    if(decodable)
      list(LENGTH names n)
      list(JOIN names ", " joined)
      string(APPEND cxx_records "\n// The fields of ${record} that the bridge decodes.\n${rows}"
                                "inline constexpr std::array<Argument, ${n}> k${record}Fields{"
                                "${joined}};\n")
      set(${record}_DECODABLE TRUE)
    endif()
  endforeach()

  # Commands: the C++ table, handlers and dispatch; the page's interface.
  _contract_length(command_count "${contract}" "commands" commands)
  math(EXPR last_command "${command_count} - 1")
  set(command_names "")
  set(cxx_arguments "")
  set(cxx_rows "")
  set(argument_records "")
  set(cxx_handlers "")
  set(cxx_dispatch "")
  set(ts_commands "")
  set(ts_keys "")
  foreach(c RANGE ${last_command})
    _contract_get(command "${contract}" "command ${c}" commands ${c})
    _contract_get(name "${command}" "command ${c}" name)
    set(where "command ${name}")
    if(NOT name MATCHES "^[a-z][a-z0-9_]*$")
      _contract_fail("${where}" "a command's name is lower case, digits and _")
    endif()
    if(name IN_LIST command_names)
      _contract_fail("${where}" "declared twice")
    endif()
    list(APPEND command_names "${name}")
    _contract_camel(camel "${name}")
    _contract_get_or(doc "" "${command}" doc)
    _contract_length(argument_count "${command}" "${where}" arguments)

    set(rows "")
    set(parameters "platform::Platform& os, state::AppState& state, RunContext& run")
    set(values "os, state, run")
    set(decode "")
    set(ts_args "")
    set(keys "")
    if(argument_count GREATER 0)
      math(EXPR last "${argument_count} - 1")
      foreach(a RANGE ${last})
        _contract_get(argument "${command}" "${where}" arguments ${a})
        _contract_get(key "${argument}" "${where} argument ${a}" key)
        if(NOT key MATCHES "^[a-z][A-Za-z0-9]*$")
          _contract_fail("${where}" "the key \"${key}\" is not a camelCase name")
        endif()
        if(key IN_LIST keys)
          _contract_fail("${where}" "the key \"${key}\" is declared twice")
        endif()
        list(APPEND keys "${key}")
        _contract_decoded(decoded "${records}" "${argument}" "${where}")
        _contract_type(type "${records}" "${argument}" "${where} `${key}`" type)
        if(type_KIND STREQUAL "record list" AND NOT ${type_RECORD}_DECODABLE)
          _contract_fail("${where} `${key}`" "every field of ${type_RECORD} needs its bounds "
                                             "(maxBytes, maxItems) to be an argument")
        endif()
        if(type_RECORD AND NOT type_RECORD IN_LIST argument_records)
          list(APPEND argument_records "${type_RECORD}")
        endif()
        _contract_snake(local "${key}")
        string(APPEND rows "    ${decoded_ROW},\n")
        string(APPEND parameters ", const ${decoded_CXX}& ${local}")
        string(APPEND values ", *${local}")
        string(APPEND decode
               "    auto ${local} = call.template take<${decoded_CXX}>(k${camel}Arguments[${a}]);\n"
               "    if (!${local}) {\n"
               "      return Reply(std::unexpected(std::move(${local}.error())));\n"
               "    }\n")
        list(APPEND ts_args "${key}: ${type_TS}")
      endforeach()
    endif()
    string(APPEND cxx_arguments "inline constexpr std::array<Argument, ${argument_count}> "
                                "k${camel}Arguments{{\n${rows}}};\n")
    string(APPEND cxx_rows "    {\"${name}\", k${camel}Arguments},\n")

    _contract_type(result "${records}" "${command}" "${where} result" result)
    _contract_doc(doc_cxx "${doc}" "" cxx)
    if(result_KIND STREQUAL "count")
      set(returns "commands::Result<std::uint64_t>")
      set(run "    return call.count(handle_${name}(${values}));\n")
    elseif(result_KIND STREQUAL "record list")
      list(LENGTH ${result_RECORD}_FIELDS field_count)
      if(NOT field_count EQUAL 2 OR NOT ${result_RECORD}_STRINGS)
        _contract_fail("${where} result" "a list result is streamed as a preview: its record "
                                         "${result_RECORD} must have two string fields")
      endif()
      list(GET ${result_RECORD}_FIELDS 0 first)
      list(GET ${result_RECORD}_FIELDS 1 second)
      set(returns "commands::Result<void>")
      string(APPEND parameters ", const commands::PreviewSink& show")
      string(CONCAT run
             "    return call.preview(\"${first}\", \"${second}\", [&](const commands::PreviewSink& show) {\n"
             "      return handle_${name}(${values}, show);\n"
             "    });\n")
      set(doc_cxx "${doc_cxx}// Shows each ${result_RECORD} through `show` (${first}, ${second}).\n")
    else()
      _contract_fail("${where} result" "a command's result is a count or a RECORD list, not "
                                       "${result_KIND}")
    endif()
    string(APPEND cxx_handlers "\n${doc_cxx}${returns} handle_${name}(${parameters});\n")
    string(APPEND cxx_dispatch "  if (name == \"${name}\") {\n"
                               "    Call call(kCommands[${c}], args_json);\n"
                               "${decode}${run}  }\n")

    _contract_doc(doc_ts "${doc}" "  " ts)
    if(ts_args)
      list(JOIN ts_args "; " joined)
      set(ts_args "{ ${joined} }")
    else()
      set(ts_args "NoArguments")
    endif()
    string(APPEND ts_commands "${doc_ts}  ${name}: { args: ${ts_args}; result: ${result_TS} };\n")
    list(TRANSFORM keys PREPEND "'")
    list(TRANSFORM keys APPEND "'")
    list(JOIN keys ", " joined)
    string(APPEND ts_keys "  ${name}: [${joined}],\n")
  endforeach()

  # Facilities: their names for the shell, their types for the page.
  _contract_length(facility_count "${contract}" "facilities" facilities)
  math(EXPR last "${facility_count} - 1")
  set(facility_names "")
  set(cxx_facilities "")
  set(ts_facilities "")
  foreach(f RANGE ${last})
    _contract_get(facility "${contract}" "facility ${f}" facilities ${f})
    _contract_get(name "${facility}" "facility ${f}" name)
    set(where "facility ${name}")
    if(NOT name MATCHES "^[a-z]+:[a-z_]+$")
      _contract_fail("${where}" "a facility's name is AREA:NAME, lower case and _")
    endif()
    if(name IN_LIST facility_names OR name IN_LIST command_names)
      _contract_fail("${where}" "declared twice")
    endif()
    list(APPEND facility_names "${name}")
    _contract_camel(camel "${name}")
    _contract_get_or(doc "" "${facility}" doc)
    _contract_doc(doc_cxx "${doc}" "" cxx)
    string(APPEND cxx_facilities "${doc_cxx}inline constexpr std::string_view k${camel} = \"${name}\";\n")
    _contract_length(argument_count "${facility}" "${where}" arguments)
    set(ts_args "")
    set(keys "")
    if(argument_count GREATER 0)
      math(EXPR last_argument "${argument_count} - 1")
      foreach(a RANGE ${last_argument})
        _contract_get(key "${facility}" "${where}" arguments ${a} key)
        _contract_type(type "${records}" "${facility}" "${where} `${key}`" arguments ${a} type)
        list(APPEND ts_args "${key}: ${type_TS}")
        list(APPEND keys "'${key}'")
      endforeach()
      list(JOIN ts_args "; " joined)
      set(ts_args "{ ${joined} }")
    else()
      set(ts_args "NoArguments")
    endif()
    _contract_type(result "${records}" "${facility}" "${where} result" result)
    _contract_doc(doc_ts "${doc}" "  " ts)
    string(APPEND ts_facilities "${doc_ts}  '${name}': { args: ${ts_args}; result: ${result_TS} };\n")
    list(JOIN keys ", " joined)
    string(APPEND ts_keys "  '${name}': [${joined}],\n")
  endforeach()
  set(cxx_facility_list "${facility_names}")
  list(TRANSFORM cxx_facility_list PREPEND "\"")
  list(TRANSFORM cxx_facility_list APPEND "\"")
  list(JOIN cxx_facility_list ", " cxx_facility_list)
  list(LENGTH facility_names facility_count)

  # Events: one per tray action, and the colour scheme's change.
  _contract_get(tray_prefix "${contract}" "events" events trayActionPrefix)
  _contract_length(tray_count "${contract}" "events" events trayActions)
  math(EXPR last "${tray_count} - 1")
  set(cxx_tray "")
  set(ts_events "")
  foreach(t RANGE ${last})
    _contract_get(item "${contract}" "events" events trayActions ${t})
    if(NOT item MATCHES "^[a-z]+$")
      _contract_fail("tray action \"${item}\"" "a tray item's id is lower case letters")
    endif()
    string(APPEND cxx_tray "    {\"${item}\", \"${tray_prefix}${item}\"},\n")
    string(APPEND ts_events "  '${tray_prefix}${item}': null;\n")
  endforeach()
  _contract_get(scheme_event "${contract}" "events" events colorSchemeChanged name)
  _contract_type(scheme_payload "${records}" "${contract}" "event ${scheme_event}" events
                 colorSchemeChanged payload)
  string(APPEND ts_events "  '${scheme_event}': ${scheme_payload_TS};\n")
  # The events of a running command (run), the program's own (program), and
  # those of the colour dialog opened for the page's colour field (picker).
  set(cxx_run_events "")
  foreach(group IN ITEMS run program picker)
    _contract_length(run_event_count "${contract}" "events" events ${group})
    math(EXPR last "${run_event_count} - 1")
    foreach(e RANGE ${last})
      _contract_get(event_name "${contract}" "events" events ${group} ${e} name)
      if(NOT event_name MATCHES "^[a-z]+:[a-z_-]+$")
        _contract_fail("event ${event_name}" "an event's name is AREA:NAME, lower case")
      endif()
      _contract_type(payload "${records}" "${contract}" "event ${event_name}" events ${group} ${e}
                     payload)
      _contract_get_or(doc "" "${contract}" events ${group} ${e} doc)
      _contract_doc(doc_ts "${doc}" "  " ts)
      _contract_doc(doc_cxx "${doc}" "" cxx)
      _contract_camel(camel "${event_name}")
      string(APPEND ts_events "${doc_ts}  '${event_name}': ${payload_TS};\n")
      string(APPEND cxx_run_events "${doc_cxx}inline constexpr std::string_view k${camel} = \"${event_name}\";\n")
    endforeach()
  endforeach()

  # --- C++ ---
  if(arg_CXX_DIR)
    set(cxx_forward "")
    foreach(record IN LISTS argument_records)
      string(APPEND cxx_forward "struct ${record};\n")
    endforeach()
    _contract_write("${arg_CXX_DIR}/contract/commands.hpp" "\
// ${generated_by}:
// edit the contract, not this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The commands that dispatch runs, in the order tidex-cli lists them, with
// their arguments in the order they are decoded.
namespace tidex_lib::contract {

enum class Type : std::uint8_t { kString, kStringList, kRecordList };

// One argument (or field of a record argument): its key, its type, the most
// bytes a string (or each item of a string list) may have, and the most
// items a list may have (0 where they do not apply).
struct Argument {
  std::string_view key;
  Type type;
  std::size_t max_bytes;
  std::size_t max_items;
};

struct Command {
  std::string_view name;
  std::span<const Argument> arguments;
};
${cxx_records}
${cxx_arguments}
inline constexpr std::array<Command, ${command_count}> kCommands{{
${cxx_rows}}};

}  // namespace tidex_lib::contract
")
    _contract_write("${arg_CXX_DIR}/contract/handlers.hpp" "\
// ${generated_by}:
// edit the contract, not this file.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include \"base/run_context.hpp\"
#include \"contract/commands.hpp\"
#include \"core/commands/desktop.hpp\"
#include \"core/state/app_state.hpp\"
#include \"platform/platform.hpp\"

namespace tidex_lib::commands {
${cxx_forward}}  // namespace tidex_lib::commands

// The handler of each command, defined in src/core/handlers.cpp: a command
// of the contract without one fails the link with \"undefined reference to
// tidex_lib::handle_NAME\".
namespace tidex_lib {
${cxx_handlers}
}  // namespace tidex_lib

namespace tidex_lib::contract {

// Runs the command `name` with the arguments `args_json` through the
// bridge's `Call`, which provides:
//   Call::Reply                         the result of a call
//   Call(const Command&, args_json)     the call's arguments
//   take<T>(const Argument&)            the argument decoded, or the failure
//                                       (the error of a Reply)
//   count(Result<std::uint64_t>)        a count's reply
//   preview(first_key, second_key, run) the reply of `run(sink)`, which
//                                       shows items through the sink
// Arguments are decoded in their declared order; the first bad one is the
// reply. The moving and deleting commands run watched by `run`. Returns
// nothing when no command is called `name`.
template <class Call>
std::optional<typename Call::Reply> run_command(std::string_view name, std::string_view args_json,
                                                platform::Platform& os, state::AppState& state,
                                                RunContext& run) {
  using Reply = typename Call::Reply;
${cxx_dispatch}  return std::nullopt;
}

}  // namespace tidex_lib::contract
")
    _contract_write("${arg_CXX_DIR}/contract/shell.hpp" "\
// ${generated_by}:
// edit the contract, not this file.
#pragma once

#include <array>
#include <string_view>

// The names the shell answers and sends besides the commands.
namespace tidex_lib::contract {

${cxx_facilities}
// The facilities, in the contract's order.
inline constexpr std::array<std::string_view, ${facility_count}> kFacilityNames{
    ${cxx_facility_list}};

// A tray item whose choice the page acts on, and the event that tells it.
struct TrayAction {
  std::string_view item;
  std::string_view event;
};
inline constexpr std::array<TrayAction, ${tray_count}> kTrayActions{{
${cxx_tray}}};

// The system's colour scheme changed; the payload is \"dark\" or \"light\".
inline constexpr std::string_view kColorSchemeChanged = \"${scheme_event}\";

${cxx_run_events}
}  // namespace tidex_lib::contract
")
  endif()

  # --- TypeScript ---
  if(arg_TS_FILE)
    _contract_write("${arg_TS_FILE}" "\
// ${generated_by}
// (the build, or npm run contract): edit the contract, not this file.

/** The call sends an empty object. */
export type NoArguments = Record<string, never>;
${ts_records}
/** The program's commands: the arguments each sends and the result it reads. */
export interface Commands {
${ts_commands}}

/** The shell's facilities besides the commands. */
export interface ShellFacilities {
${ts_facilities}}

/** The events the program sends, with their payloads. */
export interface ProgramEvents {
${ts_events}}

/** Each call's argument keys, in the order the program reads them. */
export const ARGUMENT_KEYS = {
${ts_keys}} as const;
")
  endif()

  if(arg_COMMANDS_VAR)
    set(${arg_COMMANDS_VAR} "${command_names}" PARENT_SCOPE)
  endif()
endfunction()

# Run as a script: cmake -DCONTRACT=... [-DCXX_DIR=...] [-DTS_FILE=...] -P this file.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED CONTRACT)
    get_filename_component(CONTRACT "${CMAKE_CURRENT_LIST_DIR}/../contract/contract.json" ABSOLUTE)
  endif()
  set(script_args CONTRACT "${CONTRACT}")
  if(DEFINED CXX_DIR)
    get_filename_component(CXX_DIR "${CXX_DIR}" ABSOLUTE)
    list(APPEND script_args CXX_DIR "${CXX_DIR}")
  endif()
  if(DEFINED TS_FILE)
    get_filename_component(TS_FILE "${TS_FILE}" ABSOLUTE)
    list(APPEND script_args TS_FILE "${TS_FILE}")
  endif()
  tidex_generate_contract(${script_args})
endif()
