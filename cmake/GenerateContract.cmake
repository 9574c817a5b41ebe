# Writes the code that the contract between page and program
# (contract/contract.json) implies, so that it is declared once:
#   CXX_DIR/contract/commands.hpp  the commands, their arguments in decoding
#                                  order with their types and bounds (core)
#   CXX_DIR/contract/handlers.hpp  one handler declaration per command and the
#                                  dispatch that decodes and calls it (core)
#   CXX_DIR/contract/shell.hpp     the facility and event names (shell)
#   CXX_DIR/contract/limits.hpp    the limits page and program share
#   CXX_DIR/contract/payloads.hpp  the events' record payloads and their JSON
#   CXX_DIR/contract/results.hpp   the records commands reply with and their
#                                  JSON writers
#   TS_FILE                        the page's types of every call and event
#   MANUAL_FILE                    the manual tidex-cli(1) in scdoc: its
#                                  template MANUAL_TEMPLATE with every
#                                  command's entry (@manual_commands@)
# Each file is its template, cmake/contract/NAME.in, with the texts made here
# filled in (string(CONFIGURE), @name@ only). A file is written only when its
# text changes, so an unchanged contract
# rebuilds nothing. Used two ways:
#   include(cmake/GenerateContract.cmake) then
#     tidex_generate_contract(CONTRACT FILE [CXX_DIR DIR] [TS_FILE FILE]
#                             [MANUAL_TEMPLATE FILE MANUAL_FILE FILE]
#                             [COMMANDS_VAR VAR])  at configure time; VAR gets
#                             the command names in their order
#   cmake -DCONTRACT=FILE [-DCXX_DIR=DIR] [-DTS_FILE=FILE] -P GenerateContract.cmake
# A contract the generator cannot map fails with the entry and what is wrong,
# before any file is written (tests/contract/generator_test.cmake).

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
# Sets ${prefix}_CXX (the C++ type) and ${prefix}_ROW ("{key, Type, bytes,
# items[, optional, values, record]}"). VALUES_NAME NAME names the table of a
# one-of's values (kNAME, its text in ${prefix}_VALUES, to be written before
# the row); OPTIONAL marks one that a call may leave out. A record list's
# record must be decodable itself (R_DECODABLE), its table written before.
function(_contract_decoded prefix records json where)
  cmake_parse_arguments(PARSE_ARGV 4 arg "OPTIONAL" "VALUES_NAME" "")
  set(values "{}")
  set(record_table "")
  set(${prefix}_VALUES "" PARENT_SCOPE)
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
    if(NOT ${type_RECORD}_DECODABLE)
      _contract_fail("${where} `${key}`" "every field of ${type_RECORD} needs its bounds "
                                         "(maxBytes, maxItems) to be an argument")
    endif()
    set(cxx "std::vector<commands::${type_RECORD}>")
    set(enum "kRecordList")
    set(record_table "&kRecord${type_RECORD}")
  elseif(type_KIND STREQUAL "boolean")
    set(cxx "bool")
    set(enum "kBoolean")
  elseif(type_KIND STREQUAL "count")
    # A whole number from 0 to its max (any, without one): the item bound
    # holds the largest value.
    _contract_get_or(items "SIZE_MAX" "${json}" max)
    if(NOT items STREQUAL "SIZE_MAX")
      _contract_bound("${items}" "${where} `${key}`" "max")
    endif()
    set(cxx "std::uint64_t")
    set(enum "kCount")
  elseif(type_KIND STREQUAL "one of")
    # A string that holds one of the values: as long as the longest.
    _contract_length(count "${json}" "${where}" type oneOf)
    math(EXPR last "${count} - 1")
    set(quoted_values "")
    foreach(i RANGE ${last})
      _contract_get(value "${json}" "${where}" type oneOf ${i})
      string(LENGTH "${value}" length)
      if(length GREATER bytes)
        set(bytes ${length})
      endif()
      list(APPEND quoted_values "\"${value}\"")
    endforeach()
    list(JOIN quoted_values ", " joined)
    set(cxx "std::string")
    set(enum "kString")
    set(values "k${arg_VALUES_NAME}")
    string(CONCAT values_table "inline constexpr std::array<std::string_view, ${count}> "
                               "k${arg_VALUES_NAME}{${joined}};\n")
    set(${prefix}_VALUES "${values_table}" PARENT_SCOPE)
  else()
    _contract_fail("${where} `${key}`" "the bridge decodes strings, string lists, record "
                                       "lists, booleans, counts and one of texts, not ${type_KIND}")
  endif()
  _contract_bound("${bytes}" "${where} `${key}`" "the byte bound")
  if(NOT items STREQUAL "SIZE_MAX")
    _contract_bound("${items}" "${where} `${key}`" "the item bound")
  endif()
  set(row "{\"${key}\", Type::${enum}, ${bytes}, ${items}")
  if(arg_OPTIONAL OR NOT values STREQUAL "{}" OR record_table)
    if(arg_OPTIONAL)
      string(APPEND row ", true")
    else()
      string(APPEND row ", false")
    endif()
    if(NOT values STREQUAL "{}" OR record_table)
      string(APPEND row ", ${values}")
    endif()
    if(record_table)
      string(APPEND row ", ${record_table}")
    endif()
  endif()
  set(${prefix}_CXX "${cxx}" PARENT_SCOPE)
  set(${prefix}_ROW "${row}}" PARENT_SCOPE)
endfunction()

# Whether the bridge can decode a record's field `json` of kind `kind` (and
# record `record`, for a list of records): a text or a list has its bounds,
# a list's record is decodable; booleans, counts and one of texts need none.
function(_contract_field_decodable out json kind record)
  set(result FALSE)
  string(JSON ignored ERROR_VARIABLE no_bytes GET "${json}" maxBytes)
  string(JSON ignored ERROR_VARIABLE no_items GET "${json}" maxItems)
  if(kind STREQUAL "boolean" OR kind STREQUAL "count" OR kind STREQUAL "one of")
    set(result TRUE)
  elseif(kind STREQUAL "string" OR kind STREQUAL "string list")
    # One bound given and another missing fails in _contract_decoded.
    if(NOT no_bytes OR NOT no_items)
      set(result TRUE)
    endif()
  elseif(kind STREQUAL "record list")
    if(NOT no_items AND ${record}_DECODABLE)
      set(result TRUE)
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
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

# --- Sections ----------------------------------------------------------------
# Each reads one part of the contract (held in `contract`, with the record
# names in `records`) and sets, in the generator's scope, the texts the
# templates under cmake/contract/ take.

# Records: TypeScript interfaces; the fields of records that commands take as
# arguments may be decoded from also become C++ tables of bounds. Sets
# records, ts_records, cxx_records and, per record R, R_FIELDS (its keys),
# R_STRINGS (all fields strings) and R_DECODABLE (every field bounded where
# its type needs a bound: its table kRecordR is written).
macro(_contract_records)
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
    set(${record}_KINDS "")
    set(${record}_OPTIONALS "")
    set(${record}_RECORDS "")
    set(${record}_DOC "${doc}")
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
      if(key IN_LIST ${record}_FIELDS)
        _contract_fail("record ${record}" "the field \"${key}\" is declared twice")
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
      list(APPEND ${record}_KINDS "${type_KIND}")
      list(APPEND ${record}_OPTIONALS "${optional}")
      if(type_RECORD)
        list(APPEND ${record}_RECORDS "${type_RECORD}")
      else()
        list(APPEND ${record}_RECORDS "-")
      endif()
      if(NOT type_KIND STREQUAL "string")
        set(${record}_STRINGS FALSE)
      endif()
      _contract_field_decodable(field_decodable "${field}" "${type_KIND}" "${type_RECORD}")
      if(NOT field_decodable)
        set(decodable FALSE)
      elseif(decodable)
        _contract_camel(field_camel "${key}")
        if(optional)
          set(optional_flag OPTIONAL)
        else()
          set(optional_flag "")
        endif()
        _contract_decoded(decoded "${records}" "${field}" "record ${record}"
                          VALUES_NAME "${record}${field_camel}Values" ${optional_flag})
        string(APPEND rows "${decoded_VALUES}"
                           "inline constexpr Argument k${record}${field_camel}${decoded_ROW};\n")
        list(APPEND names "k${record}${field_camel}")
      endif()
    endforeach()
    string(APPEND ts_records "}\n")
    list(LENGTH ${record}_FIELDS ${record}_FIELD_COUNT)
    if(decodable)
      list(LENGTH names n)
      list(JOIN names ", " joined)
      string(APPEND cxx_records "\n// The fields of ${record}, as the bridge decodes them.\n${rows}"
                                "inline constexpr std::array<Argument, ${n}> k${record}Fields{"
                                "${joined}};\n"
                                "inline constexpr Record kRecord${record}{\"${record}\", "
                                "k${record}Fields};\n")
      set(${record}_DECODABLE TRUE)
    endif()
  endforeach()
endmacro()

# Commands: the C++ table, handlers and dispatch; the page's interface; their
# entries in the manual. Sets command_names, command_count, cxx_arguments,
# cxx_rows, cxx_forward, cxx_handlers, cxx_dispatch, ts_commands, ts_keys,
# ts_work, ts_moving and manual_commands.
macro(_contract_commands)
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
  set(ts_optional_keys "")
  set(ts_work "")
  set(moving_commands "")
  set(fuzz_keys "")
  set(fuzz_words "")
  set(manual_commands "")
  set(cxx_results "")
  set(result_records "")
  set(result_lists "")
  set(result_singles "")
  set(result_nullables "")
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
    _contract_get(working "${command}" "${where}" working)
    if(working STREQUAL "" OR working MATCHES "[\"'\\\n]")
      _contract_fail("${where}" "`working` is a text without quotes, backslashes or line breaks")
    endif()
    string(JSON moves_type ERROR_VARIABLE error TYPE "${command}" moves)
    if(error OR NOT moves_type STREQUAL "BOOLEAN")
      _contract_fail("${where}" "`moves` is true or false")
    endif()
    string(JSON moves GET "${command}" moves)
    _contract_get(changes "${command}" "${where}" changes)
    set(changes_kinds nothing places removals trash)
    list(FIND changes_kinds "${changes}" changes_index)
    if(changes_index EQUAL -1)
      _contract_fail("${where}" "`changes` is nothing, places, removals or trash, not \"${changes}\"")
    endif()
    if(moves AND changes STREQUAL "nothing")
      _contract_fail("${where}" "a command that moves changes something")
    endif()
    _contract_camel(changes_camel "${changes}")

    set(rows "")
    set(parameters "platform::Platform& os, state::AppState& state, RunContext& run")
    set(values "os, state, run")
    set(decode "")
    set(ts_args "")
    set(keys "")
    set(manual_keys "")
    set(optional_keys "")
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
        list(APPEND fuzz_keys "${key}")
        # An optional argument may be left out: its handler gets nothing then.
        _contract_get_or(optional "false" "${argument}" optional)
        if(optional)
          set(optional_flag OPTIONAL)
        else()
          set(optional_flag "")
        endif()
        _contract_decoded(decoded "${records}" "${argument}" "${where}" ${optional_flag})
        _contract_type(type "${records}" "${argument}" "${where} `${key}`" type)
        if(type_RECORD AND NOT type_RECORD IN_LIST argument_records)
          list(APPEND argument_records "${type_RECORD}")
        endif()
        _contract_snake(local "${key}")
        if(optional)
          set(take "take_optional")
          list(APPEND optional_keys "'${key}'")
          string(APPEND parameters ", const std::optional<${decoded_CXX}>& ${local}")
          list(APPEND ts_args "${key}?: ${type_TS}")
        else()
          set(take "take")
          string(APPEND parameters ", const ${decoded_CXX}& ${local}")
          list(APPEND ts_args "${key}: ${type_TS}")
        endif()
        string(APPEND rows "    ${decoded_ROW},\n")
        string(APPEND values ", *${local}")
        if(optional)
          list(APPEND manual_keys "[, _${key}_]")
        else()
          list(APPEND manual_keys ", _${key}_")
        endif()
        string(APPEND decode
               "    auto ${local} = call.template ${take}<${decoded_CXX}>(k${camel}Arguments[${a}]);\n"
               "    if (!${local}) {\n"
               "      return Reply(std::unexpected(std::move(${local}.error())));\n"
               "    }\n")
      endforeach()
    endif()
    # Its entry under COMMANDS in tidex-cli(1): the name, the keys (optional
    # ones in brackets) and `manual`, lines of scdoc (else the doc).
    list(JOIN manual_keys "" manual_heading)
    string(REGEX REPLACE "^(\\[?), " "\\1" manual_heading "${manual_heading}")
    string(APPEND manual_commands "*${name}* {${manual_heading}}\n")
    string(JSON manual_count ERROR_VARIABLE no_manual LENGTH "${command}" manual)
    if(no_manual)
      string(APPEND manual_commands "\t${doc}\n")
    else()
      if(manual_count EQUAL 0)
        _contract_fail("${where}" "`manual` has no line")
      endif()
      math(EXPR last_line "${manual_count} - 1")
      foreach(l RANGE ${last_line})
        _contract_get(line "${command}" "${where} manual" manual ${l})
        if(line MATCHES "[\n@]")
          _contract_fail("${where} manual" "a line holds no line break and no @")
        endif()
        string(APPEND manual_commands "\t${line}\n")
      endforeach()
    endif()
    string(APPEND manual_commands "\n")
    # In the fuzz target's input a call is its name, then a space and its
    # arguments when it takes any.
    if(argument_count GREATER 0)
      string(APPEND fuzz_words "\"${name} \"\n")
    else()
      string(APPEND fuzz_words "\"${name}\"\n")
    endif()
    string(APPEND cxx_arguments "inline constexpr std::array<Argument, ${argument_count}> "
                                "k${camel}Arguments{{\n${rows}}};\n")
    if(moves)
      set(moves_cxx true)
      set(moves_ts true)
      list(APPEND moving_commands "'${name}'")
    else()
      set(moves_cxx false)
      set(moves_ts false)
    endif()
    string(APPEND cxx_rows "    {\"${name}\", k${camel}Arguments, \"${working}\", ${moves_cxx}, "
                           "Changes::k${changes_camel}},\n")
    string(APPEND ts_work "  ${name}: { working: '${working}', moves: ${moves_ts} },\n")

    _contract_type(result "${records}" "${command}" "${where} result" result)
    _contract_doc(doc_cxx "${doc}" "" cxx)
    if(moves AND NOT result_KIND STREQUAL "count")
      _contract_fail("${where} result" "a command that moves returns a count, what it did "
                                       "before it ended or was stopped")
    endif()
    if(result_KIND STREQUAL "count")
      set(returns "commands::Result<std::uint64_t>")
      set(run "    return call.count(handle_${name}(${values}));\n")
    elseif(result_KIND STREQUAL "record" OR result_KIND STREQUAL "record or null" OR
           (result_KIND STREQUAL "record list" AND
           NOT (${result_RECORD}_FIELD_COUNT EQUAL 2 AND ${result_RECORD}_STRINGS)))
      # A record, or a list of records other than a preview's: the handler
      # writes its JSON.
      set(returns "commands::Result<JsonText>")
      set(run "    return call.json(handle_${name}(${values}));\n")
      _contract_result_writers("${result_RECORD}" "${result_KIND}" "${where} result")
      if(result_KIND STREQUAL "record list")
        set(doc_cxx "${doc_cxx}// Writes the ${result_TS} as JSON (contract::results::${result_RECORD}List).\n")
      else()
        set(doc_cxx "${doc_cxx}// Writes the ${result_TS} as JSON (contract::results::result_json).\n")
      endif()
    elseif(result_KIND STREQUAL "record list")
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
      _contract_fail("${where} result" "a command's result is a count, a RECORD, a RECORD or "
                                       "null or a RECORD list, not ${result_KIND}")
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
    if(optional_keys)
      list(JOIN optional_keys ", " joined)
      string(APPEND ts_optional_keys "  ${name}: [${joined}],\n")
    endif()
  endforeach()
  list(JOIN moving_commands " | " ts_moving)
  set(cxx_forward "")
  foreach(record IN LISTS argument_records)
    string(APPEND cxx_forward "struct ${record};\n")
    list(APPEND fuzz_keys ${${record}_FIELDS})
  endforeach()
  # The fuzzer's words for calls (fuzz_words, begun with the names): each
  # key an argument may have, as it stands in JSON.
  list(REMOVE_DUPLICATES fuzz_keys)
  foreach(key IN LISTS fuzz_keys)
    string(APPEND fuzz_words "\"\\\"${key}\\\":\"\n")
  endforeach()
endmacro()

# Facilities: their names for the shell, their types for the page. Sets
# facility_names, facility_count, cxx_facilities, cxx_facility_list,
# cxx_facility_arguments (their arguments' tables, for the shell's decoding)
# and ts_facilities, and appends to ts_keys.
macro(_contract_facilities)
  _contract_length(facility_count "${contract}" "facilities" facilities)
  math(EXPR last "${facility_count} - 1")
  set(facility_names "")
  set(cxx_facilities "")
  set(cxx_facility_arguments "")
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
    set(optional_keys "")
    set(facility_values "")
    set(facility_rows "")
    if(argument_count GREATER 0)
      math(EXPR last_argument "${argument_count} - 1")
      foreach(a RANGE ${last_argument})
        _contract_get(key "${facility}" "${where}" arguments ${a} key)
        if("'${key}'" IN_LIST keys)
          _contract_fail("${where}" "the key \"${key}\" is declared twice")
        endif()
        _contract_type(type "${records}" "${facility}" "${where} `${key}`" arguments ${a} type)
        _contract_get(argument "${facility}" "${where}" arguments ${a})
        _contract_camel(key_camel "${key}")
        # An optional argument may be left out.
        _contract_get_or(optional "false" "${facility}" arguments ${a} optional)
        if(optional)
          set(optional_flag OPTIONAL)
        else()
          set(optional_flag "")
        endif()
        _contract_decoded(decoded "${records}" "${argument}" "${where}"
                          VALUES_NAME "${camel}${key_camel}Values" ${optional_flag})
        string(APPEND facility_values "${decoded_VALUES}")
        string(APPEND facility_rows "    ${decoded_ROW},\n")
        if(optional)
          list(APPEND ts_args "${key}?: ${type_TS}")
          list(APPEND optional_keys "'${key}'")
        else()
          list(APPEND ts_args "${key}: ${type_TS}")
        endif()
        list(APPEND keys "'${key}'")
      endforeach()
      list(JOIN ts_args "; " joined)
      set(ts_args "{ ${joined} }")
    else()
      set(ts_args "NoArguments")
    endif()
    string(APPEND cxx_facility_arguments
           "${facility_values}inline constexpr std::array<Argument, ${argument_count}> "
           "k${camel}Arguments{{\n${facility_rows}}};\n")
    _contract_type(result "${records}" "${facility}" "${where} result" result)
    _contract_doc(doc_ts "${doc}" "  " ts)
    string(APPEND ts_facilities "${doc_ts}  '${name}': { args: ${ts_args}; result: ${result_TS} };\n")
    list(JOIN keys ", " joined)
    string(APPEND ts_keys "  '${name}': [${joined}],\n")
    if(optional_keys)
      list(JOIN optional_keys ", " joined)
      string(APPEND ts_optional_keys "  '${name}': [${joined}],\n")
    endif()
  endforeach()
  set(cxx_facility_list "${facility_names}")
  list(TRANSFORM cxx_facility_list PREPEND "\"")
  list(TRANSFORM cxx_facility_list APPEND "\"")
  list(JOIN cxx_facility_list ", " cxx_facility_list)
  list(LENGTH facility_names facility_count)
endmacro()

# The C++ of an event's record payload: a struct of views of its fields and
# the function that writes it as JSON (keys in the record's order), appended
# to cxx_payloads. The fields are strings, counts, booleans or string lists.
macro(_contract_payload_writer record where)
  _contract_doc(doc_cxx "${${record}_DOC}" "" cxx)
  set(members "")
  set(writes "")
  set(separator "{")
  list(LENGTH ${record}_FIELDS field_count)
  math(EXPR last_field "${field_count} - 1")
  foreach(f RANGE ${last_field})
    list(GET ${record}_FIELDS ${f} key)
    list(GET ${record}_KINDS ${f} kind)
    list(GET ${record}_OPTIONALS ${f} optional)
    _contract_snake(member "${key}")
    if(optional)
      # Left out when it has no value; only after a field that is always there.
      if(f EQUAL 0 OR NOT kind STREQUAL "count")
        _contract_fail("${where} payload" "an event's record may leave out a count after its "
                                          "first field, not `${key}` of ${record}")
      endif()
      string(APPEND members "  std::optional<std::uint64_t> ${member} = {};\n")
      string(APPEND writes "  if (payload.${member}) {\n"
                           "    out += \",\\\"${key}\\\":\";\n"
                           "    out += std::to_string(*payload.${member});\n"
                           "  }\n")
      continue()
    endif()
    string(APPEND writes "  out += \"${separator}\\\"${key}\\\":\";\n")
    set(separator ",")
    if(kind STREQUAL "string" OR kind STREQUAL "one of")
      string(APPEND members "  std::string_view ${member};\n")
      string(APPEND writes "  append_json_string(out, payload.${member});\n")
    elseif(kind STREQUAL "count")
      string(APPEND members "  std::uint64_t ${member} = 0;\n")
      string(APPEND writes "  out += std::to_string(payload.${member});\n")
    elseif(kind STREQUAL "boolean")
      string(APPEND members "  bool ${member} = false;\n")
      string(APPEND writes "  out += payload.${member} ? \"true\" : \"false\";\n")
    elseif(kind STREQUAL "string list")
      string(APPEND members "  std::span<const std::string> ${member};\n")
      string(APPEND writes "  out += '[';\n"
                           "  for (std::size_t i = 0; i < payload.${member}.size(); ++i) {\n"
                           "    if (i > 0) {\n"
                           "      out += ',';\n"
                           "    }\n"
                           "    append_json_string(out, payload.${member}[i]);\n"
                           "  }\n"
                           "  out += ']';\n")
    else()
      _contract_fail("${where} payload" "an event's record holds strings, counts, booleans and "
                                        "string lists, not ${kind} (`${key}` of ${record})")
    endif()
  endforeach()
  if(field_count EQUAL 0)
    string(APPEND writes "  out += '{';\n")
  endif()
  string(APPEND cxx_payloads "\n${doc_cxx}struct ${record} {\n${members}};\n"
                             "inline std::string payload_json(const ${record}& payload) {\n"
                             "  std::string out;\n${writes}  out += '}';\n  return out;\n}\n")
endmacro()

# The C++ of a record that commands reply with, appended to cxx_results
# once: a struct of views of its fields and append_json, which writes it as
# JSON (keys in the record's order); a records list field's record first,
# with its list writer. Only optional fields have a default, so a record
# built without one of its fields fails the build (missing initializer). Sets in the caller cxx_results and result_records
# (the records written).
function(_contract_result_record record where)
  if(record IN_LIST result_records)
    return()
  endif()
  _contract_doc(doc_cxx "${${record}_DOC}" "" cxx)
  set(members "")
  set(writes "")
  set(separator "{")
  list(LENGTH ${record}_FIELDS field_count)
  math(EXPR last_field "${field_count} - 1")
  foreach(f RANGE ${last_field})
    list(GET ${record}_FIELDS ${f} key)
    list(GET ${record}_KINDS ${f} kind)
    list(GET ${record}_OPTIONALS ${f} optional)
    list(GET ${record}_RECORDS ${f} field_record)
    _contract_snake(member "${key}")
    if(optional)
      # Left out when it has no value; only after a field that is always there.
      if(f EQUAL 0 OR NOT (kind STREQUAL "count" OR kind STREQUAL "string"))
        _contract_fail("${where}" "a reply's record may leave out a count or a string after "
                                  "its first field, not `${key}` of ${record}")
      endif()
      if(kind STREQUAL "count")
        string(APPEND members "  std::optional<std::uint64_t> ${member} = {};\n")
        set(write "    out += std::to_string(*value.${member});\n")
      else()
        string(APPEND members "  std::optional<JsonField> ${member} = {};\n")
        set(write "    value.${member}->append_to(out);\n")
      endif()
      string(APPEND writes "  if (value.${member}) {\n"
                           "    out += \",\\\"${key}\\\":\";\n${write}"
                           "  }\n")
      continue()
    endif()
    string(APPEND writes "  out += \"${separator}\\\"${key}\\\":\";\n")
    set(separator ",")
    if(kind STREQUAL "string")
      string(APPEND members "  JsonField ${member};\n")
      string(APPEND writes "  value.${member}.append_to(out);\n")
    elseif(kind STREQUAL "one of")
      string(APPEND members "  std::string_view ${member};\n")
      string(APPEND writes "  append_json_string(out, value.${member});\n")
    elseif(kind STREQUAL "count")
      string(APPEND members "  std::uint64_t ${member};\n")
      string(APPEND writes "  out += std::to_string(value.${member});\n")
    elseif(kind STREQUAL "boolean")
      string(APPEND members "  bool ${member};\n")
      string(APPEND writes "  out += value.${member} ? \"true\" : \"false\";\n")
    elseif(kind STREQUAL "record list")
      _contract_result_writers("${field_record}" "record list" "${where}")
      string(APPEND members "  ${field_record}List ${member};\n")
      string(APPEND writes "  value.${member}.append_to(out);\n")
    else()
      _contract_fail("${where}" "a reply's record holds strings, one of texts, counts, booleans "
                                "and lists of records, not ${kind} (`${key}` of ${record})")
    endif()
  endforeach()
  if(field_count EQUAL 0)
    string(APPEND writes "  out += '{';\n")
  endif()
  string(APPEND cxx_results "\n${doc_cxx}struct ${record} {\n${members}};\n"
                            "inline void append_json(std::string& out, const ${record}& value) {\n"
                            "${writes}  out += '}';\n}\n")
  list(APPEND result_records "${record}")
  set(cxx_results "${cxx_results}" PARENT_SCOPE)
  set(result_records "${result_records}" PARENT_SCOPE)
endfunction()

# The writers of a reply (or a reply's field) of kind `kind` holding
# `record`: the record's, and its list writer (record list) or result_json
# (record, record or null), each once. Sets in the caller cxx_results,
# result_records, result_lists, result_singles and result_nullables.
function(_contract_result_writers record kind where)
  _contract_result_record("${record}" "${where}")
  if(kind STREQUAL "record list" AND NOT record IN_LIST result_lists)
    list(APPEND result_lists "${record}")
    string(APPEND cxx_results
           "\n// Writes a list of ${record} as JSON, each as it is added.\n"
           "class ${record}List {\n"
           " public:\n"
           "  void add(const ${record}& value) {\n"
           "    out_ += out_.empty() ? '[' : ',';\n"
           "    append_json(out_, value);\n"
           "  }\n"
           "  bool empty() const { return out_.empty(); }\n"
           "  // Appends the list's JSON text to `out`.\n"
           "  void append_to(std::string& out) const {\n"
           "    out += out_.empty() ? std::string_view(\"[\") : std::string_view(out_);\n"
           "    out += ']';\n"
           "  }\n"
           "  // The list's JSON text; the writer is spent.\n"
           "  JsonText take() && {\n"
           "    out_ += out_.empty() ? \"[]\" : \"]\";\n"
           "    return JsonText{std::move(out_)};\n"
           "  }\n\n"
           " private:\n"
           "  std::string out_;\n"
           "};\n")
  endif()
  if((kind STREQUAL "record" OR kind STREQUAL "record or null") AND
     NOT record IN_LIST result_singles)
    list(APPEND result_singles "${record}")
    string(APPEND cxx_results
           "\n// A reply that is one ${record}.\n"
           "inline JsonText result_json(const ${record}& value) {\n"
           "  JsonText json;\n"
           "  append_json(json.text, value);\n"
           "  return json;\n"
           "}\n")
  endif()
  if(kind STREQUAL "record or null" AND NOT record IN_LIST result_nullables)
    list(APPEND result_nullables "${record}")
    string(APPEND cxx_results
           "\n// A reply that is a ${record} or null (nothing).\n"
           "inline JsonText result_json(const std::optional<${record}>& value) {\n"
           "  return value ? result_json(*value) : JsonText{\"null\"};\n"
           "}\n")
  endif()
  foreach(variable cxx_results result_records result_lists result_singles result_nullables)
    set(${variable} "${${variable}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Actions, then events: one per action the tray offers, then the contract's
# list of events, each a name, a doc and a payload type; the tray's own items
# between them. Sets tray_count, cxx_tray, tray_item_count, cxx_tray_items,
# cxx_tray_item_list, ts_actions, cxx_events and ts_events.
# Reads `name` and `label` of the entry `object`, the `index`th `what`
# (`owner` its possessive in messages), and sets `where` for its messages.
# The name is lower case letters, one not in `action_names` yet (actions and
# the tray's own items share one set of names), and is added to it; the label
# is a text the generated sources can quote as it is. A function, not a
# macro: a macro would read the entry's JSON text again as CMake source.
function(_contract_name_and_label object what index owner)
  _contract_get(name "${object}" "${what} ${index}" name)
  set(where "${what} ${name}")
  if(NOT name MATCHES "^[a-z]+$")
    _contract_fail("${where}" "${owner} name is lower case letters")
  endif()
  if(name IN_LIST action_names)
    _contract_fail("${where}" "declared twice")
  endif()
  list(APPEND action_names "${name}")
  _contract_get(label "${object}" "${where}" label)
  if(label STREQUAL "" OR label MATCHES "[\"'\\\n]")
    _contract_fail("${where}" "`label` is a text without quotes, backslashes or line breaks")
  endif()
  set(name "${name}" PARENT_SCOPE)
  set(label "${label}" PARENT_SCOPE)
  set(where "${where}" PARENT_SCOPE)
  set(action_names "${action_names}" PARENT_SCOPE)
endfunction()

macro(_contract_events)
  _contract_get(tray_prefix "${contract}" "tray" tray eventPrefix)
  _contract_length(action_count "${contract}" "actions" actions)
  math(EXPR last "${action_count} - 1")
  set(cxx_tray "")
  set(ts_actions "")
  set(ts_events "")
  set(action_names "")
  set(event_names "")
  set(tray_count 0)
  foreach(a RANGE ${last})
    _contract_get(action "${contract}" "action ${a}" actions ${a})
    _contract_name_and_label("${action}" "action" ${a} "an action's")
    string(JSON tray_type ERROR_VARIABLE error TYPE "${action}" tray)
    if(error OR NOT tray_type STREQUAL "BOOLEAN")
      _contract_fail("${where}" "`tray` is true or false")
    endif()
    string(JSON in_tray GET "${action}" tray)
    set(ts_fields "label: '${label}'")
    if(in_tray)
      list(APPEND event_names "${tray_prefix}${name}")
      math(EXPR tray_count "${tray_count} + 1")
      string(APPEND cxx_tray "    {\"${name}\", \"${label}\", \"${tray_prefix}${name}\"},\n")
      string(APPEND ts_events "  '${tray_prefix}${name}': null;\n")
      string(APPEND ts_fields ", trayEvent: '${tray_prefix}${name}'")
    endif()
    _contract_get_or(action_command "" "${action}" command)
    if(NOT action_command STREQUAL "")
      if(NOT action_command IN_LIST command_names)
        _contract_fail("${where}" "no command \"${action_command}\" under \"commands\"")
      endif()
      string(APPEND ts_fields ", command: '${action_command}'")
    endif()
    string(APPEND ts_actions "  ${name}: { ${ts_fields} },\n")
  endforeach()
  # The tray's own items, after the actions: names unlike the actions'.
  _contract_length(tray_item_count "${contract}" "tray" tray items)
  math(EXPR last "${tray_item_count} - 1")
  set(cxx_tray_items "")
  set(tray_item_list "")
  foreach(i RANGE ${last})
    _contract_get(item "${contract}" "tray item ${i}" tray items ${i})
    _contract_name_and_label("${item}" "tray item" ${i} "a tray item's")
    _contract_get_or(doc "" "${item}" doc)
    _contract_doc(doc_cxx "${doc}" "" cxx)
    _contract_camel(camel "${name}")
    string(APPEND cxx_tray_items
           "${doc_cxx}inline constexpr TrayItem kTray${camel}{\"${name}\", \"${label}\"};\n")
    list(APPEND tray_item_list "kTray${camel}")
  endforeach()
  list(JOIN tray_item_list ", " cxx_tray_item_list)

  _contract_length(event_count "${contract}" "events" events)
  math(EXPR last "${event_count} - 1")
  set(cxx_events "")
  set(cxx_payloads "")
  set(payload_records "")
  foreach(e RANGE ${last})
    _contract_get(event_name "${contract}" "event ${e}" events ${e} name)
    set(where "event ${event_name}")
    if(NOT event_name MATCHES "^[a-z]+:[a-z_-]+$")
      _contract_fail("${where}" "an event's name is AREA:NAME, lower case")
    endif()
    if(event_name IN_LIST event_names)
      _contract_fail("${where}" "declared twice")
    endif()
    list(APPEND event_names "${event_name}")
    _contract_type(payload "${records}" "${contract}" "${where} payload" events ${e} payload)
    _contract_get_or(doc "" "${contract}" events ${e} doc)
    _contract_doc(doc_ts "${doc}" "  " ts)
    _contract_doc(doc_cxx "${doc}" "" cxx)
    _contract_camel(camel "${event_name}")
    string(APPEND ts_events "${doc_ts}  '${event_name}': ${payload_TS};\n")
    string(APPEND cxx_events "${doc_cxx}inline constexpr std::string_view k${camel} = \"${event_name}\";\n")
    if(payload_KIND STREQUAL "record" AND NOT payload_RECORD IN_LIST payload_records)
      list(APPEND payload_records "${payload_RECORD}")
      _contract_payload_writer("${payload_RECORD}" "${where}")
    endif()
  endforeach()
endmacro()

# Limits: the numbers the page and the program both keep to, each a value
# (a non-negative integer) and a doc. Sets cxx_limits and ts_limits.
macro(_contract_limits)
  _contract_get(limits_json "${contract}" "limits" limits)
  _contract_length(limit_count "${contract}" "limits" limits)
  set(cxx_limits "")
  set(ts_limits "")
  if(limit_count GREATER 0)
    math(EXPR last "${limit_count} - 1")
    foreach(i RANGE ${last})
      string(JSON limit MEMBER "${limits_json}" ${i})
      set(where "limit ${limit}")
      if(NOT limit MATCHES "^[a-z][A-Za-z0-9]*$")
        _contract_fail("${where}" "a limit's name is a camelCase name")
      endif()
      _contract_get(value "${limits_json}" "${where}" ${limit} value)
      _contract_bound("${value}" "${where}" "its value")
      _contract_get_or(doc "" "${limits_json}" ${limit} doc)
      _contract_doc(doc_cxx "${doc}" "" cxx)
      _contract_doc(doc_ts "${doc}" "  " ts)
      _contract_camel(camel "${limit}")
      string(APPEND cxx_limits "${doc_cxx}inline constexpr std::uint64_t k${camel} = ${value};\n")
      string(APPEND ts_limits "${doc_ts}  ${limit}: ${value},\n")
    endforeach()
  endif()
endmacro()

# Writes the template cmake/contract/NAME.in, filled in from the generator's
# variables, to `path`.
function(_contract_configure name path)
  file(READ "${_CONTRACT_TEMPLATES}/${name}.in" template)
  string(CONFIGURE "${template}" content @ONLY)
  _contract_write("${path}" "${content}")
endfunction()

# --- Generating --------------------------------------------------------------

set(_CONTRACT_TEMPLATES "${CMAKE_CURRENT_LIST_DIR}/contract")

function(tidex_generate_contract)
  cmake_parse_arguments(PARSE_ARGV 0 arg ""
                        "CONTRACT;CXX_DIR;TS_FILE;COMMANDS_VAR;MANUAL_TEMPLATE;MANUAL_FILE" "")
  if(NOT arg_CONTRACT)
    message(FATAL_ERROR "tidex_generate_contract: CONTRACT FILE is required")
  endif()
  file(READ "${arg_CONTRACT}" contract)
  string(JSON error_check ERROR_VARIABLE parse_error TYPE "${contract}")
  if(parse_error)
    _contract_fail("${arg_CONTRACT}" "${parse_error}")
  endif()
  set(generated_by "Generated by cmake/GenerateContract.cmake from contract/contract.json")

  _contract_records()
  _contract_commands()
  _contract_facilities()
  _contract_events()
  _contract_limits()

  if(arg_CXX_DIR)
    _contract_configure(commands.hpp "${arg_CXX_DIR}/contract/commands.hpp")
    _contract_configure(handlers.hpp "${arg_CXX_DIR}/contract/handlers.hpp")
    _contract_configure(shell.hpp "${arg_CXX_DIR}/contract/shell.hpp")
    _contract_configure(limits.hpp "${arg_CXX_DIR}/contract/limits.hpp")
    _contract_configure(payloads.hpp "${arg_CXX_DIR}/contract/payloads.hpp")
    _contract_configure(results.hpp "${arg_CXX_DIR}/contract/results.hpp")
    _contract_configure(calls.dict "${arg_CXX_DIR}/contract/calls.dict")
  endif()
  if(arg_TS_FILE)
    _contract_configure(contract.ts "${arg_TS_FILE}")
  endif()
  if(arg_MANUAL_TEMPLATE AND arg_MANUAL_FILE)
    file(READ "${arg_MANUAL_TEMPLATE}" template)
    string(CONFIGURE "${template}" content @ONLY)
    _contract_write("${arg_MANUAL_FILE}" "${content}")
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
