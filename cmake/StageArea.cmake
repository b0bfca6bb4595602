# One static library per engine area. Sources are every .cpp below the area's folder
# (subfolders included), so adding a class is adding its files.
#
#   stage_area(NAME foundation DIR ${CMAKE_CURRENT_SOURCE_DIR}
#              DEPS ... PUBLIC_LIBS ... EXCLUDE_DIRS ...)
function(stage_area)
  cmake_parse_arguments(A "" "NAME;DIR" "DEPS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.c)
  foreach(ex IN LISTS A_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${A_DIR}/${ex}/")
  endforeach()
  set(target stage_${A_NAME})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${A_DEPS})
  stage_warnings(${target})
  add_library(stage::${A_NAME} ALIAS ${target})
endfunction()
