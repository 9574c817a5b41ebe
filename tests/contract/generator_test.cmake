# Runs the contract's generator on broken copies of contract/contract.json and
# checks that each fails with the entry at fault and what is wrong with it,
# writing nothing; the contract itself must generate.
#   cmake -DGENERATOR=cmake/GenerateContract.cmake -DCONTRACT=contract/contract.json
#         -DWORK=DIR -P generator_test.cmake

cmake_minimum_required(VERSION 3.25)

foreach(required GENERATOR CONTRACT WORK)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "generator_test: -D${required}=... is required")
  endif()
endforeach()
file(READ "${CONTRACT}" contract)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failures 0)

# Runs the generator on `json` (written as WORK/NAME.json) into WORK/NAME/.
# Sets run_rc and run_err in the caller.
function(_run_generator name json)
  file(WRITE "${WORK}/${name}.json" "${json}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DCONTRACT=${WORK}/${name}.json" "-DCXX_DIR=${WORK}/${name}"
            "-DTS_FILE=${WORK}/${name}/contract.ts" -P "${GENERATOR}"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  # CMake wraps a long message over lines with two spaces of indent.
  string(REGEX REPLACE "\n +" " " err "${err}")
  set(run_rc "${rc}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

# The case `name`: the contract with the member at the path in ARGN set to
# `value` (operation SET) or removed (REMOVE) must fail with `expected` in its
# message and write no file. (The contract and `value` are passed by variable:
# their texts hold semicolons.)
function(broken name expected operation)
  if(operation STREQUAL "SET")
    string(JSON json ERROR_VARIABLE error SET "${contract}" ${ARGN} "${value}")
  else()
    string(JSON json ERROR_VARIABLE error REMOVE "${contract}" ${ARGN})
  endif()
  if(error)
    message(FATAL_ERROR "generator_test: case ${name} does not apply to the contract: ${error}")
  endif()
  _run_generator("${name}" "${json}")
  file(GLOB_RECURSE written "${WORK}/${name}/*")
  string(FIND "${run_err}" "${expected}" found)
  if(run_rc EQUAL 0)
    message(SEND_ERROR "${name}: the generator accepted the contract")
  elseif(found EQUAL -1)
    message(SEND_ERROR "${name}: expected the message\n  ${expected}\ngot\n  ${run_err}")
  elseif(written)
    message(SEND_ERROR "${name}: a failing contract wrote ${written}")
  else()
    message(STATUS "${name}: ok")
    return()
  endif()
  math(EXPR count "${failures} + 1")
  set(failures "${count}" PARENT_SCOPE)
endfunction()

_run_generator(contract "${contract}")
if(NOT run_rc EQUAL 0)
  message(FATAL_ERROR "the contract itself does not generate:\n${run_err}")
endif()
foreach(output contract/commands.hpp contract/handlers.hpp contract/shell.hpp contract/results.hpp
               contract.ts)
  if(NOT EXISTS "${WORK}/contract/${output}")
    message(FATAL_ERROR "the contract generated no ${output}")
  endif()
endforeach()

string(JSON first_command GET "${contract}" commands 0 name)
string(JSON first_key GET "${contract}" commands 0 arguments 0 key)
string(JSON second_command_json GET "${contract}" commands 1)
string(JSON second_command GET "${second_command_json}" name)
string(JSON command_count LENGTH "${contract}" commands)
string(JSON first_facility GET "${contract}" facilities 0 name)
string(JSON first_event GET "${contract}" events 0 name)
string(JSON event_count LENGTH "${contract}" events)

set(value "\"text\"")
broken(unknown-type
       "contract: command ${first_command} `${first_key}`: unknown type \"text\""
       SET commands 0 arguments 0 type)
set(value "\"Nothing list\"")
broken(unknown-record
       "contract: event ${first_event} payload: no record \"Nothing\" under \"records\""
       SET events 0 payload)
set(value "${second_command_json}")
broken(duplicate-command
       "contract: command ${second_command}: declared twice"
       SET commands ${command_count})
set(value "\"${first_command}\"")
broken(facility-named-as-command
       "contract: facility ${first_command}: a facility's name is AREA:NAME"
       SET facilities 0 name)
string(JSON first_event_json GET "${contract}" events 0)
set(value "${first_event_json}")
broken(duplicate-event
       "contract: event ${first_event}: declared twice"
       SET events ${event_count})
set(value -1)
broken(negative-bound
       "contract: command ${first_command} `${first_key}`: the byte bound must be a non-negative integer, not \"-1\""
       SET commands 0 arguments 0 maxBytes)
set(value 2.5)
broken(fractional-bound
       "the item bound must be a non-negative integer, not \"2.5\""
       SET records CategoryRule fields 1 maxItems)
broken(unbounded-string
       "contract: command ${first_command} `${first_key}` (a string needs maxBytes)"
       REMOVE commands 0 arguments 0 maxBytes)
broken(no-result
       "contract: command ${first_command} result: member 'result' not found"
       REMOVE commands 0 result)
set(value "\"string list\"")
broken(list-result-not-records
       "contract: command ${first_command} result: a command's result is a count, a RECORD, a RECORD or null or a RECORD list, not string list"
       SET commands 0 result)
set(value "\"sometimes\"")
broken(unknown-change
       "contract: command ${first_command}: `changes` is nothing, places, removals or trash, not \"sometimes\""
       SET commands 0 changes)
set(value "true")
broken(moving-preview
       "contract: command ${first_command}: a command that moves changes something"
       SET commands 0 moves)
broken(no-working-text
       "contract: command ${first_command}: member 'working' not found"
       REMOVE commands 0 working)
set(value "\"-1\"")
broken(negative-limit
       "its value must be a non-negative integer, not \"-1\""
       SET limits historyEntries value)
string(JSON first_action GET "${contract}" actions 0 name)
set(value "\"no_such_command\"")
broken(action-of-no-command
       "contract: action ${first_action}: no command \"no_such_command\" under \"commands\""
       SET actions 0 command)
string(JSON first_action_json GET "${contract}" actions 0)
string(JSON action_count LENGTH "${contract}" actions)
set(value "${first_action_json}")
broken(duplicate-action
       "contract: action ${first_action}: declared twice"
       SET actions ${action_count})
broken(unbounded-facility-text
       "contract: facility ${first_facility} `title` (a string needs maxBytes)"
       REMOVE facilities 0 arguments 0 maxBytes)
set(value "\"${first_action}\"")
broken(tray-item-named-as-action
       "contract: tray item ${first_action}: declared twice"
       SET tray items 0 name)
set(value "[]")
broken(empty-manual
       "contract: command ${first_command}: `manual` has no line"
       SET commands 0 manual)
# A record that calls send must be decodable: every text of it bounded.
broken(unbounded-record-argument
       "contract: facility page:record `history`: every field of HistoryRecord needs its bounds"
       REMOVE records HistoryRecord fields 1 maxBytes)
# A command that replies with a record: its writer is generated from the
# record's fields, which it must be able to write.
set(record_command "")
math(EXPR last_command "${command_count} - 1")
foreach(c RANGE ${last_command})
  string(JSON result GET "${contract}" commands ${c} result)
  if(result STREQUAL "RecycleBinSize")
    set(record_command ${c})
    string(JSON record_command_name GET "${contract}" commands ${c} name)
  endif()
endforeach()
if(record_command STREQUAL "")
  message(FATAL_ERROR "generator_test: no command replies with a RecycleBinSize")
endif()
set(value "\"Nothing or null\"")
broken(unknown-result-record
       "contract: command ${record_command_name} result: no record \"Nothing\" under \"records\""
       SET commands ${record_command} result)
set(value "\"string list\"")
broken(result-record-of-string-lists
       "contract: command ${record_command_name} result: a reply's record holds strings, one of texts, counts, booleans and lists of records, not string list (`items` of RecycleBinSize)"
       SET records RecycleBinSize fields 0 type)
set(value "true")
broken(result-record-leaving-out-its-first
       "contract: command ${record_command_name} result: a reply's record may leave out a count or a string after its first field, not `items` of RecycleBinSize"
       SET records RecycleBinSize fields 0 optional)
string(JSON row_field_count LENGTH "${contract}" records HistoryRow fields)
set(value [=[{ "key": "hidden", "type": "boolean", "optional": true }]=])
broken(nested-result-record-leaving-out-a-boolean
       "a reply's record may leave out a count or a string after its first field, not `hidden` of HistoryRow"
       SET records HistoryRow fields ${row_field_count})

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} broken contracts were not refused as expected")
endif()
