# Writes the names of a GoogleTest program's suites, one a line, so that CTest runs each
# suite in one process. Run after the program is built:
#   cmake -DPROGRAM=path -DOUT=file -P TestSuites.cmake
# A suite line of --gtest_list_tests has no leading space and ends in "." (a comment such as
# "  # TypeParam = int" may follow); the test lines below it are indented.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(JOIN suites "\n" text)
# Rewrite only on change, so a rebuild that adds no suite leaves CTest's files alone.
set(new "${text}\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL new)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${new}")
