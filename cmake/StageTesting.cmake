include(GoogleTest)
set(STAGE_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <memory> <functional> <algorithm>)
find_package(GTest REQUIRED)

# One test program per area: every *Test.cpp below tests/<area>/ (subfolders too),
# each test registered with CTest under the area's label.
#
#   stage_test_area(NAME foundation LIBS stage::foundation [DIR folder] [EXTRA_SOURCES ...])
# DIR (default NAME) is the folder below tests/ that holds the area's tests.
function(stage_test_area)
  cmake_parse_arguments(A "" "NAME;DIR" "LIBS;EXTRA_SOURCES;ENVIRONMENT" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${A_NAME})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${A_DIR}/*.cpp)
  set(target test_${A_NAME})
  add_executable(${target} ${sources} ${A_EXTRA_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} stage_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    STAGE_FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    STAGE_TEST_TMP_DIR="${CMAKE_CURRENT_BINARY_DIR}/tmp")
  stage_warnings(${target})
  # The test framework's headers dominate test compile time: parse them once per program.
  target_precompile_headers(${target} PRIVATE ${STAGE_TEST_PCH})
  if(CCACHE_PROGRAM)
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES LABELS ${A_NAME} ENVIRONMENT "${A_ENVIRONMENT}"
    DISCOVERY_TIMEOUT 60)
endfunction()
