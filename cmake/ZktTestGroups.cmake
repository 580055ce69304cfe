# Run after a test executable is linked (cmake -P): lists its tests and writes
# the CTest entries that run them, a few whole test suites per process.
# One process per test paid the sanitizers' start-up and exit leak check once
# per test; one process per executable would leave the largest executable
# alone on one core at the end of the run. A suite is never split, so what a
# suite builds once for its tests is built once.
# A failing entry's output (ctest --output-on-failure) names each failed test
# and shows its messages; `ctest -L <executable>` runs one executable's entries.
#
# Expects: TEST_EXECUTABLE, TEST_TARGET, CTEST_FILE, WORKING_DIR, TESTS_PER_ENTRY, TIMEOUT.

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT 120
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}\n${errors}")
endif()

# The listing: a suite line "Suite." (parameterised: "Prefix/Suite.", typed:
# "Suite/0.  # TypeParam = ..."), then its tests indented by two spaces.
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
    math(EXPR count_${suite} "${count_${suite}} + 1")
    list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Consecutive suites are packed into one entry until it holds TESTS_PER_ENTRY
# tests; a larger suite gets an entry of its own.
set(content "")
set(entry 0)
set(filter "")
set(held 0)
macro(flush_entry)
  if(NOT filter STREQUAL "")
    math(EXPR entry "${entry} + 1")
    set(name "${TEST_TARGET}/${entry}")
    string(APPEND content
      "add_test([==[${name}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY \"${WORKING_DIR}\" "
      "TIMEOUT ${TIMEOUT} LABELS ${TEST_TARGET})\n")
    set(filter "")
    set(held 0)
  endif()
endmacro()
# TESTS_PER_ENTRY 0: one process per test, the old form (to measure what the
# grouping saves, or to run each test alone).
if(TESTS_PER_ENTRY EQUAL 0)
  foreach(suite IN LISTS suites)
    foreach(test IN LISTS tests_${suite})
      set(filter "${suite}.${test}")
      flush_entry()
    endforeach()
  endforeach()
  set(suites "")
endif()
foreach(suite IN LISTS suites)
  # A whole battle's suite takes minutes where the others take seconds: an
  # entry of its own, so that it runs beside them rather than after them.
  if(suite MATCHES "WholeBattle$")
    flush_entry()
    set(filter "${suite}.*")
    flush_entry()
    continue()
  endif()
  set(count ${count_${suite}})
  math(EXPR total "${held} + ${count}")
  if(held GREATER 0 AND total GREATER TESTS_PER_ENTRY)
    flush_entry()
  endif()
  if(filter STREQUAL "")
    set(filter "${suite}.*")
  else()
    string(APPEND filter ":${suite}.*")
  endif()
  math(EXPR held "${held} + ${count}")
endforeach()
flush_entry()

file(WRITE "${CTEST_FILE}" "${content}")
