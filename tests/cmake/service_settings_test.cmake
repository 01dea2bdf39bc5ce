# Runs the settings step on the operators' example, as it stands and with one thing spoiled at a time.

include(${SOURCE}/cmake/service-settings.example.cmake)
file(READ ${SOURCE}/cmake/service-settings.example.cmake example)

macro(configure_with settings)
  file(REMOVE_RECURSE ${SCRATCH})
  file(WRITE ${SCRATCH}/settings.cmake "${settings}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DQUORRIN_SERVICE_SETTINGS=${SCRATCH}/settings.cmake
                          -DPROJECT_BINARY_DIR=${SCRATCH} -P ${SOURCE}/cmake/ServiceSettings.cmake
                  RESULT_VARIABLE failed ERROR_VARIABLE complaint OUTPUT_QUIET)
endmacro()

function(expect_refused good bad explanation)
  string(REPLACE "${good}" "${bad}" settings "${example}")
  configure_with("${settings}")
  if(NOT failed OR NOT complaint MATCHES "${explanation}")
    message(SEND_ERROR "With '${bad}' for '${good}', expected '${explanation}' but got: ${complaint}")
  endif()
endfunction()

configure_with("${example}")
if(failed)
  message(FATAL_ERROR "The example was refused: ${complaint}")
endif()
file(READ ${SCRATCH}/generated/sdk/public/build_settings.h header)
if(NOT header MATCHES "\"ap.example.net\"" OR header MATCHES "${QUORRIN_BOOTSTRAP_KEY}" OR EXISTS ${SCRATCH}/service-keys)
  message(SEND_ERROR "Expected the example's hosts, its bootstrap key masked and no development keys: ${header}")
endif()

expect_refused("ap.example.net" "" "QUORRIN_API_HOSTS needs exactly 6")
expect_refused("ap.example.net" "ap.example.net eu.example.net" "QUORRIN_API_HOSTS needs exactly 6")
expect_refused("ap.example.net" "https://ap.example.net" "QUORRIN_API_HOSTS holds \"https://ap.example.net\"")
expect_refused("ap.example.net" "gateway-4.example.net" "QUORRIN_GLOBAL_HOST_PREFIX must begin the first three")
expect_refused("set(QUORRIN_GLOBAL_HOST_PREFIX gateway-)" "set(QUORRIN_GLOBAL_HOST_PREFIX gate)"
               "QUORRIN_GLOBAL_HOST_PREFIX holds \"gate\", which is not the first 8")
expect_refused("bypass-2.example.net" "bypass-2.example.net/" "QUORRIN_BYPASS_SERVERS holds")
expect_refused("${QUORRIN_BOOTSTRAP_KEY}" "${QUORRIN_BOOTSTRAP_KEY}=" "QUORRIN_BOOTSTRAP_KEY holds")
expect_refused("cm-0000000b" "0000000b" "QUORRIN_MANIFEST_KEYS holds")
expect_refused("0000000d" "0000000c" "QUORRIN_BUNDLE_KEYS gives both keys the id 0000000c")
expect_refused("set(QUORRIN_DEFAULT_COLLECT_HASH" "set(MISSPELT" "QUORRIN_DEFAULT_COLLECT_HASH needs exactly 1")
