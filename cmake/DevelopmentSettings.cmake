# The settings of a development build: hosts that exist nowhere but in the stand-in service, and key
# pairs made once for each build tree. Only the stand-in reads the private halves.

set(QUORRIN_API_HOSTS gateway-1.quorrin.test gateway-2.quorrin.test gateway-3.quorrin.test
                      eu.quorrin-api.test us.quorrin-api.test ap.quorrin-api.test)
set(QUORRIN_GLOBAL_HOST_PREFIX gateway-)
set(QUORRIN_STATIC_HOSTS static-1.quorrin-cdn.test static-2.quorrin-cdn.test)
set(QUORRIN_BYPASS_SERVERS https://bypass-1.quorrin-api.test https://bypass-2.quorrin-api.test)
set(QUORRIN_SERVICE_DOMAINS quorrin.test quorrin-api.test quorrin-cdn.test quorrin-pkg.test)
string(SHA256 QUORRIN_DEFAULT_COLLECT_HASH "quorrin/development/default-plan")

set(QUORRIN_SERVICE_KEYS_DIR ${PROJECT_BINARY_DIR}/service-keys)
find_program(OPENSSL_COMMAND openssl REQUIRED)

# Sets `result` to the public half, in padded base64, of the key pair `name`, which is made if it is missing.
function(quorrin_development_key name algorithm result)
  set(file ${QUORRIN_SERVICE_KEYS_DIR}/${name}.pem)
  if(NOT EXISTS ${file})
    file(MAKE_DIRECTORY ${QUORRIN_SERVICE_KEYS_DIR})
    file(CHMOD ${QUORRIN_SERVICE_KEYS_DIR} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND ${OPENSSL_COMMAND} genpkey -algorithm ${algorithm} -out ${file} COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD ${file} PERMISSIONS OWNER_READ OWNER_WRITE)
  endif()
  execute_process(COMMAND ${OPENSSL_COMMAND} pkey -in ${file} -pubout OUTPUT_VARIABLE pem COMMAND_ERROR_IS_FATAL ANY)
  # Twelve bytes of DER, which are sixteen digits of base64, come before the key itself.
  string(REGEX MATCH "[A-Za-z0-9+/]+=" der "${pem}")
  string(SUBSTRING ${der} 16 -1 ${result})
  return(PROPAGATE ${result})
endfunction()

# Sets `result` to the two `<id>:<public key>` of the key pairs that sign for `purpose`.
function(quorrin_development_signing_keys purpose idPrefix result)
  set(${result} "")
  foreach(number 1 2)
    set(id ${idPrefix}de00000${number})
    quorrin_development_key(${purpose}-${id} ED25519 key)
    list(APPEND ${result} ${id}:${key})
  endforeach()
  return(PROPAGATE ${result})
endfunction()

quorrin_development_signing_keys(manifest "cm-" QUORRIN_MANIFEST_KEYS)
quorrin_development_signing_keys(bundle "" QUORRIN_BUNDLE_KEYS)

quorrin_development_key(bootstrap-1 X25519 QUORRIN_BOOTSTRAP_KEY)
string(REPLACE "+" "-" QUORRIN_BOOTSTRAP_KEY ${QUORRIN_BOOTSTRAP_KEY})
string(REPLACE "/" "_" QUORRIN_BOOTSTRAP_KEY ${QUORRIN_BOOTSTRAP_KEY})
string(REPLACE "=" "" QUORRIN_BOOTSTRAP_KEY ${QUORRIN_BOOTSTRAP_KEY})
