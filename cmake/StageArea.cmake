# One static library per engine area. Sources are every .cpp below the area's folder
# (subfolders included), so adding a class is adding its files.
#
#   stage_area(NAME foundation DIR ${CMAKE_CURRENT_SOURCE_DIR}
#              DEPS ... PUBLIC_LIBS ... EXCLUDE_DIRS ... UNITY_SKIP ...)
# UNITY_SKIP names sources (relative to DIR) that compile on their own in a unity build:
# files whose file-local names repeat another file's by design.
function(stage_area)
  cmake_parse_arguments(A "" "NAME;DIR" "DEPS;EXCLUDE_DIRS;UNITY_SKIP" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  foreach(ex IN LISTS A_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${A_DIR}/${ex}/")
  endforeach()
  set(target stage_${A_NAME})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  stage_warnings(${target})
  stage_unity(${target})
  foreach(file IN LISTS A_UNITY_SKIP)
    set_source_files_properties(${A_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  add_library(stage::${A_NAME} ALIAS ${target})
  stage_header_check(TARGET ${target} DIR ${A_DIR})
endfunction()

# Unity builds: an area's sources compile in batches, so each batch parses the shared
# headers (and, in the sanitizer tree, instruments their inline functions) once instead of
# once per file. STAGE_UNITY=OFF builds file by file, which is what a developer's
# incremental builds and tools want.
function(stage_unity target)
  if(STAGE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${STAGE_UNITY_BATCH})
  endif()
endfunction()
