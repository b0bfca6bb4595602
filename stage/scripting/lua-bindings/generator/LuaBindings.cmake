# Generated script binding files: generate.py turns the tables of one folder
# (tables/<folder>/types.txt and one table per class group) into one C++ source per
# table plus the folder's entry point, in the build tree, at build time. One folder is one
# binding file; several folders may fill the same script module.
#
#   stage_lua_bindings(TARGET stage_scripting FOLDER st)
#   stage_lua_bindings(TARGET test_scripting FOLDER ${CMAKE_CURRENT_SOURCE_DIR}/tables/probe)
#
# FOLDER is a folder of tables/ or a path to one elsewhere (read with every folder of
# tables/, whose types its tables may name). A new table file is picked up at the next
# configure (CONFIGURE_DEPENDS).

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(stage_lua_bindings)
  cmake_parse_arguments(A "" "TARGET;FOLDER" "" ${ARGN})
  set(gen ${CMAKE_CURRENT_FUNCTION_LIST_DIR})  # callable from other directories (tests)
  set(tables_dir ${gen}/tables)
  if(IS_ABSOLUTE ${A_FOLDER})
    set(folder_dir ${A_FOLDER})
  else()
    set(folder_dir ${tables_dir}/${A_FOLDER})
  endif()
  get_filename_component(folder ${folder_dir} NAME)
  set(out_dir ${PROJECT_BINARY_DIR}/generated/stage/scripting/lua-bindings/generated/${folder})
  file(GLOB types_tables CONFIGURE_DEPENDS ${tables_dir}/*/types.txt ${folder_dir}/types.txt)
  file(GLOB folder_tables CONFIGURE_DEPENDS ${folder_dir}/*.txt)
  file(GLOB templates CONFIGURE_DEPENDS ${gen}/templates/*)
  set(common_deps ${gen}/generate.py ${templates} ${types_tables})
  set(run ${Python3_EXECUTABLE} ${gen}/generate.py --tables ${tables_dir} --folder ${folder_dir})
  # Every table of the folder is read for every output, so any table's fault stops the build.
  set(sources)
  foreach(table IN LISTS folder_tables)
    get_filename_component(stem ${table} NAME_WE)
    if(stem STREQUAL "types")
      continue()
    endif()
    set(out ${out_dir}/${stem}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${run} --table ${stem} --out ${out}
      DEPENDS ${common_deps} ${folder_tables}
      COMMENT "Generating script bindings ${folder}/${stem}"
      VERBATIM)
    list(APPEND sources ${out})
  endforeach()
  add_custom_command(OUTPUT ${out_dir}/register.cpp ${out_dir}/register.h
    COMMAND ${run} --register --out ${out_dir}/register.cpp --header ${out_dir}/register.h
    DEPENDS ${common_deps} ${folder_tables}
    COMMENT "Generating script binding file ${folder}"
    VERBATIM)
  list(APPEND sources ${out_dir}/register.cpp)
  target_sources(${A_TARGET} PRIVATE ${sources} ${out_dir}/register.h)
endfunction()

# The script API reference (Markdown), written from every folder's tables and from the
# tables of the hand-bound functions (*.api) in each HAND folder whenever one changes:
# stage_script_api_reference(OUT <file> HAND <folder>...) adds the target script_api_reference.
# The names of the generated functions' arguments come from the engine headers; the
# generator lists the headers it read in a depfile, so editing one writes the reference
# again (the wrappers above do not read headers and do not depend on them). A form it
# cannot name is a warning here and fails the test scripting.script_api_names.
function(stage_script_api_reference)
  cmake_parse_arguments(A "" "OUT" "HAND" ${ARGN})
  set(gen ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  file(GLOB all_tables CONFIGURE_DEPENDS ${gen}/tables/*/*.txt)
  set(hand_args)
  set(hand_tables)
  foreach(folder IN LISTS A_HAND)
    file(GLOB folder_tables CONFIGURE_DEPENDS ${folder}/*.api)
    list(APPEND hand_tables ${folder_tables})
    list(APPEND hand_args --hand ${folder})
  endforeach()
  add_custom_command(OUTPUT ${A_OUT}
    COMMAND ${Python3_EXECUTABLE} ${gen}/generate.py --tables ${gen}/tables --reference ${A_OUT} ${hand_args}
            --source-root ${PROJECT_SOURCE_DIR} --depfile ${A_OUT}.d
    DEPENDS ${gen}/generate.py ${gen}/declarations.py ${all_tables} ${hand_tables}
    DEPFILE ${A_OUT}.d
    COMMENT "Writing the script API reference"
    VERBATIM)
  add_custom_target(script_api_reference ALL DEPENDS ${A_OUT})
endfunction()
