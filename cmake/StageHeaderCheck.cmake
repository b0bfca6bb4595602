# Headers that compile on their own. A header with a source file beside it is checked by
# that file, which includes it first (the own_header_first test holds every source to
# that). A header without one is checked here: with STAGE_HEADER_CHECK on, each is
# compiled alone in a file of its own, so a header that leans on what its includers
# happened to include before it fails the build instead of the next file that uses it.
#
#   stage_header_check(TARGET <library> DIR <folder>)
# The check compiles with the library's own include folders, definitions and options.
function(stage_header_check)
  cmake_parse_arguments(A "" "TARGET;DIR" "" ${ARGN})
  if(NOT STAGE_HEADER_CHECK)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${A_DIR}/*.h)
  set(units "")
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" source "${header}")
    if(EXISTS ${source})
      continue()
    endif()
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
    set(unit ${PROJECT_BINARY_DIR}/header-check/${name}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${name}\"\n" @ONLY)
    list(APPEND units ${unit})
  endforeach()
  if(NOT units)
    return()
  endif()
  set(check ${A_TARGET}_header_check)
  add_library(${check} OBJECT ${units})
  target_include_directories(${check} PRIVATE ${PROJECT_SOURCE_DIR}
    $<TARGET_PROPERTY:${A_TARGET},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${A_TARGET},COMPILE_DEFINITIONS>)
  target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${A_TARGET},COMPILE_OPTIONS>)
  # The library's dependencies bring their include folders and flags.
  target_link_libraries(${check} PRIVATE $<TARGET_PROPERTY:${A_TARGET},LINK_LIBRARIES>)
  set_target_properties(${check} PROPERTIES UNITY_BUILD OFF)
endfunction()
