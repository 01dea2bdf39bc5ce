# The service that this build talks to: its hosts and its public keys.
#
# They come from the file that QUORRIN_SERVICE_SETTINGS names (see service-settings.example.cmake) or,
# without one, from DevelopmentSettings.cmake. Either way they are checked here and written to
# <build>/generated/sdk/public/build_settings.h.

cmake_policy(VERSION 3.25) # The tests run this file as a script.

set(QUORRIN_SERVICE_SETTINGS "" CACHE FILEPATH "The service's hosts and public keys; none for a development build")

function(quorrin_refuse_setting name problem)
  message(FATAL_ERROR " ${name} ${problem}.\n It is set in ${QUORRIN_SERVICE_SETTINGS}")
endfunction()

# Requires the setting `name` to hold `count` different values, each matching `pattern` as a whole.
function(quorrin_check_setting name count pattern form)
  set(values ${${name}})
  list(REMOVE_DUPLICATES values)
  list(LENGTH values found)
  if(NOT found EQUAL count OR NOT "${values}" STREQUAL "${${name}}")
    quorrin_refuse_setting(${name} "needs exactly ${count} value(s), none empty or repeated, but is \"${${name}}\"")
  endif()
  foreach(value IN LISTS values)
    if(NOT value MATCHES "^${pattern}$")
      quorrin_refuse_setting(${name} "holds \"${value}\", which is not ${form}")
    endif()
  endforeach()
endfunction()

function(quorrin_check_hosts)
  set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
  set(host "${label}(\\.${label})+")
  set(bare "in lower case, without scheme, port or path")
  string(REPEAT "[a-z0-9.-]" 8 start)
  quorrin_check_setting(QUORRIN_API_HOSTS 6 "${host}" "a host name ${bare}")
  quorrin_check_setting(QUORRIN_GLOBAL_HOST_PREFIX 1 "${start}" "the first 8 characters of a host name")
  quorrin_check_setting(QUORRIN_STATIC_HOSTS 2 "${host}" "a host name ${bare}")
  quorrin_check_setting(QUORRIN_BYPASS_SERVERS 2 "https://${host}" "https:// and a host name, with nothing after it")
  quorrin_check_setting(QUORRIN_SERVICE_DOMAINS 4 "${host}" "a domain name ${bare}")

  string(REPLACE "." "\\." prefix "${QUORRIN_GLOBAL_HOST_PREFIX}")
  set(prefixed ${QUORRIN_API_HOSTS})
  list(FILTER prefixed INCLUDE REGEX "^${prefix}")
  list(SUBLIST QUORRIN_API_HOSTS 0 3 global)
  if(NOT "${prefixed}" STREQUAL "${global}")
    quorrin_refuse_setting(QUORRIN_GLOBAL_HOST_PREFIX "must begin the first three API hosts and no other")
  endif()
endfunction()

function(quorrin_check_keys)
  # The last digit of 32 bytes in base64 carries only four bits.
  string(REPEAT "[A-Za-z0-9_-]" 42 urlSafe)
  string(REPEAT "[A-Za-z0-9+/]" 42 standard)
  set(last "[AEIMQUYcgkosw048]")
  string(REPEAT "[0-9a-f]" 8 id)
  string(REPEAT "[0-9a-f]" 64 hash)
  set(signing "8 lower-case hex digits, a colon and 32 bytes in padded base64")
  quorrin_check_setting(QUORRIN_BOOTSTRAP_KEY 1 "${urlSafe}${last}" "32 bytes in unpadded URL-safe base64")
  quorrin_check_setting(QUORRIN_MANIFEST_KEYS 2 "cm-${id}:${standard}${last}=" "cm-, ${signing}")
  quorrin_check_setting(QUORRIN_BUNDLE_KEYS 2 "${id}:${standard}${last}=" "${signing}")
  quorrin_check_setting(QUORRIN_DEFAULT_COLLECT_HASH 1 "${hash}" "64 lower-case hex digits")

  foreach(name QUORRIN_MANIFEST_KEYS QUORRIN_BUNDLE_KEYS)
    if("${${name}}" MATCHES "^([^:]+):.*;([^:]+):" AND CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
      quorrin_refuse_setting(${name} "gives both keys the id ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endfunction()

function(quorrin_write_settings_header)
  foreach(name API_HOSTS STATIC_HOSTS BYPASS_SERVERS SERVICE_DOMAINS)
    list(TRANSFORM QUORRIN_${name} REPLACE ".+" "\"\\0\"" OUTPUT_VARIABLE ${name})
    list(JOIN ${name} ",\n    " ${name})
  endforeach()
  foreach(name MANIFEST_KEYS BUNDLE_KEYS)
    list(TRANSFORM QUORRIN_${name} REPLACE "(.+):(.+)" "{\"\\1\", \"\\2\"}" OUTPUT_VARIABLE ${name})
    list(JOIN ${name} ",\n    " ${name})
  endforeach()

  set(BOOTSTRAP_KEY_MASK 0xa7)
  set(MASKED_BOOTSTRAP_KEY "")
  string(HEX "${QUORRIN_BOOTSTRAP_KEY}" hex)
  string(REGEX MATCHALL ".." bytes "${hex}")
  foreach(byte IN LISTS bytes)
    math(EXPR masked "0x${byte} ^ ${BOOTSTRAP_KEY_MASK}" OUTPUT_FORMAT HEXADECIMAL)
    list(APPEND MASKED_BOOTSTRAP_KEY ${masked})
  endforeach()
  list(JOIN MASKED_BOOTSTRAP_KEY ", " MASKED_BOOTSTRAP_KEY)

  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../sdk/public/build_settings.h.in
                 ${PROJECT_BINARY_DIR}/generated/sdk/public/build_settings.h @ONLY)
endfunction()

if(QUORRIN_SERVICE_SETTINGS)
  if(NOT EXISTS "${QUORRIN_SERVICE_SETTINGS}" OR IS_DIRECTORY "${QUORRIN_SERVICE_SETTINGS}")
    message(FATAL_ERROR " QUORRIN_SERVICE_SETTINGS names no file: ${QUORRIN_SERVICE_SETTINGS}")
  endif()
  set(QUORRIN_DEVELOPMENT_BUILD OFF)
  include("${QUORRIN_SERVICE_SETTINGS}")
  message(STATUS "Quorrin: service settings from ${QUORRIN_SERVICE_SETTINGS}; no tests, benchmarks or demo")
else()
  set(QUORRIN_DEVELOPMENT_BUILD ON)
  include(${CMAKE_CURRENT_LIST_DIR}/DevelopmentSettings.cmake)
  message(STATUS "Quorrin: DEVELOPMENT BUILD, which reaches only the stand-in service. "
                 "For a real one, pass -DQUORRIN_SERVICE_SETTINGS=FILE.")
endif()

quorrin_check_hosts()
quorrin_check_keys()
quorrin_write_settings_header()
