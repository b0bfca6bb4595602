set(STAGE_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <memory> <functional> <algorithm>)
find_package(GTest REQUIRED)

# Every test runs through tests/support/run-isolated in a folder of its own below
# STAGE_TEST_ROOT, named after the test and emptied before it starts: its writable, caches,
# temporary and home folders and its scratch files live there, so no two tests ever write
# the same path (the two interpreters' twins of a script suite included).
# (Cache entries, so that the bench and fuzz folders' tests see them too.)
set(STAGE_TEST_RUN ${PROJECT_SOURCE_DIR}/tests/support/run-isolated CACHE INTERNAL "Runs a test in its own folder")
set(STAGE_TEST_ROOT ${PROJECT_BINARY_DIR}/tests/tmp CACHE INTERNAL "The tests' folders")

# The folder of test NAME (a suite name's "/" becomes "_").
function(stage_test_dir out name)
  string(REPLACE "/" "_" leaf "${name}")
  set(${out} ${STAGE_TEST_ROOT}/${leaf} PARENT_SCOPE)
endfunction()

# add_test through run-isolated. A first COMMAND word that names a program target becomes
# that program's path (add_test resolves only its own first word). Any "@TEST_DIR@" in the
# command stands for the test's folder.
#   stage_add_test(NAME name COMMAND program [args...])
function(stage_add_test)
  cmake_parse_arguments(T "" "NAME" "COMMAND" ${ARGN})
  list(GET T_COMMAND 0 program)
  if(TARGET ${program})
    list(REMOVE_AT T_COMMAND 0)
    list(INSERT T_COMMAND 0 $<TARGET_FILE:${program}>)
  endif()
  stage_test_dir(dir ${T_NAME})
  list(TRANSFORM T_COMMAND REPLACE "@TEST_DIR@" "${dir}")
  add_test(NAME ${T_NAME} COMMAND ${STAGE_TEST_RUN} ${dir} ${T_COMMAND})
endfunction()

# A Release tree tests the optimised engine; the test programs' own code compiles at -O1,
# which takes 40 % less time than -O3 (the framework's templates dominate it) and changes
# nothing the tests check.
function(stage_test_optimization target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
endfunction()

# One test program per area: every .cpp below tests/<area>/ (subfolders too), each of its
# suites registered with CTest under the area's label.
#
#   stage_test_area(NAME foundation LIBS stage::foundation [DIR folder] [EXTRA_SOURCES ...])
# DIR (default NAME) is the folder below tests/ that holds the area's tests.
# In a unity build the files listed in STAGE_TEST_UNITY_SKIP (relative to tests/) compile on
# their own: their file-local helpers share names with another file's.
function(stage_test_area)
  cmake_parse_arguments(A "" "NAME;DIR" "LIBS;EXTRA_SOURCES;ENVIRONMENT" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${A_NAME})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  set(target test_${A_NAME})
  add_executable(${target} ${sources} ${A_EXTRA_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} stage_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  stage_warnings(${target})
  stage_test_optimization(${target})
  if(STAGE_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${STAGE_UNITY_BATCH})
  endif()
  foreach(file IN LISTS STAGE_TEST_UNITY_SKIP)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  # The test framework's headers dominate test compile time: without unity builds every
  # test program uses one precompiled header (tests/CMakeLists.txt).
  if(TARGET stage_test_header)
    target_precompile_headers(${target} REUSE_FROM stage_test_header)
    # The header is precompiled with the thread flags most programs get from the platform
    # area; the others take them too, or the header would not serve them.
    target_compile_definitions(${target} PRIVATE _REENTRANT)
    target_compile_options(${target} PRIVATE -pthread)
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
  endif()
  stage_register_suites(${target} ${A_NAME} "${A_ENVIRONMENT}")
endfunction()

# CTest runs each suite of a test program in a process of its own: a process per test case
# would start the sanitizer runtime (and often a GL context) some 1,800 times per run.
# After each build the program lists its suites into a file; the include file below turns
# every line into a test named <label>.<Suite> that runs "--gtest_filter=<Suite>.*".
# A suite named in STAGE_THREADED_TESTS (as <label>.<Suite>, or its whole program as
# <label>) carries the label "threaded" as well.
function(stage_register_suites target label environment)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${suites_file}
            -P ${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake
    BYPRODUCTS ${suites_file}
    VERBATIM)
  file(GENERATE OUTPUT ${include_file} CONTENT "\
set(threaded \"${STAGE_THREADED_TESTS}\")
if(EXISTS \"${suites_file}\")
  file(STRINGS \"${suites_file}\" suites)
  foreach(suite IN LISTS suites)
    string(REPLACE \"/\" \"_\" leaf \"${label}.\${suite}\")
    add_test(\"${label}.\${suite}\" \"${STAGE_TEST_RUN}\" \"${STAGE_TEST_ROOT}/\${leaf}\"
      \"$<TARGET_FILE:${target}>\" \"--gtest_filter=\${suite}.*\")
    set(labels ${label})
    list(FIND threaded \"${label}\" whole)
    list(FIND threaded \"${label}.\${suite}\" one)
    if(NOT whole EQUAL -1 OR NOT one EQUAL -1)
      list(APPEND labels threaded)
    endif()
    set_tests_properties(\"${label}.\${suite}\" PROPERTIES LABELS \"\${labels}\"
      ENVIRONMENT \"${environment}\")
  endforeach()
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A test of the script suites, lua.NAME: COMMAND runs the script host (stagelua or
# stage-game, named as a target or by $<TARGET_FILE:...>). With STAGE_LUA_OTHER its twin
# lua-<interpreter>.NAME runs the same command with the hosts linked with the other
# interpreter. Each twin has a folder of its own ("@TEST_DIR@" in COMMAND).
#   stage_lua_test(NAME name COMMAND ... [ENVIRONMENT VAR=value ...] [PASS regex])
function(stage_lua_test)
  cmake_parse_arguments(T "" "NAME;PASS" "COMMAND;ENVIRONMENT" ${ARGN})
  stage_add_test(NAME lua.${T_NAME} COMMAND ${T_COMMAND})
  set(names lua.${T_NAME})
  if(STAGE_LUA_OTHER)
    set(command)
    foreach(word IN LISTS T_COMMAND)
      foreach(host stagelua stage-game)
        if(word STREQUAL host)
          set(word ${host}${STAGE_LUA_OTHER_SUFFIX})
        endif()
        string(REPLACE "$<TARGET_FILE:${host}>" "$<TARGET_FILE:${host}${STAGE_LUA_OTHER_SUFFIX}>" word "${word}")
      endforeach()
      list(APPEND command "${word}")
    endforeach()
    stage_add_test(NAME lua${STAGE_LUA_OTHER_SUFFIX}.${T_NAME} COMMAND ${command})
    list(APPEND names lua${STAGE_LUA_OTHER_SUFFIX}.${T_NAME})
  endif()
  set_tests_properties(${names} PROPERTIES LABELS scripting)
  if(T_ENVIRONMENT)
    set_tests_properties(${names} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_PASS)
    set_tests_properties(${names} PROPERTIES PASS_REGULAR_EXPRESSION "${T_PASS}")
  endif()
endfunction()
