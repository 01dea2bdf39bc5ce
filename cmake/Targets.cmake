# The three kinds of target that this project is made of.

include(GoogleTest)

add_library(quorrin_headers INTERFACE)
target_include_directories(quorrin_headers INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                                                     ${PROJECT_BINARY_DIR}/generated)

# quorrin_add_floor(<name> SOURCES <file>... [USES <library>...])
#
# A floor of the SDK, compiled once for both shipped libraries and for the tests.
function(quorrin_add_floor name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC quorrin_headers ${arg_USES})
  quorrin_harden(${name})
  set_property(GLOBAL APPEND PROPERTY QUORRIN_FLOORS ${name})
endfunction()

# quorrin_harden(<name>)
#
# Compiles shipped code with the checks that a hardened library carries.
function(quorrin_harden name)
  target_compile_options(${name} PRIVATE -fstack-protector-strong -fstack-clash-protection)
  target_compile_definitions(${name} PRIVATE _GLIBCXX_ASSERTIONS $<$<NOT:$<CONFIG:Debug,>>:_FORTIFY_SOURCE=2>)
endfunction()

# quorrin_add_test_library(<name> SOURCES <file>... [USES <library>...])
#
# Code that several tests share. Like the tests it is left unoptimised, which halves the time to build it.
function(quorrin_add_test_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC quorrin_headers ${arg_USES})
  target_compile_options(${name} PRIVATE -O0)
endfunction()

# quorrin_add_test(<name> SOURCES <file>... [USES <library>...])
#
# A GoogleTest program, `<name>-test`. CTest runs each of its cases in a process of its own.
function(quorrin_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  add_executable(${name}-test ${arg_SOURCES})
  target_link_libraries(${name}-test PRIVATE quorrin_headers ${arg_USES} GTest::gmock GTest::gtest_main)
  target_compile_options(${name}-test PRIVATE -O0)
  set_target_properties(${name}-test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/tests)
  gtest_discover_tests(${name}-test TEST_PREFIX ${name}/ NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
