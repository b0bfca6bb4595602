# Generated script binding modules: generate.py turns the tables of one module
# (tables/<module>/types.txt and one table per class group) into one C++ source per
# table plus the module's entry point, in the build tree, at build time.
#
#   stage_lua_bindings(TARGET stage_scripting MODULE st)
#
# A new table file is picked up at the next configure (CONFIGURE_DEPENDS).

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(STAGE_LUA_GENERATOR_DIR ${CMAKE_CURRENT_LIST_DIR})

function(stage_lua_bindings)
  cmake_parse_arguments(A "" "TARGET;MODULE" "" ${ARGN})
  set(gen ${STAGE_LUA_GENERATOR_DIR})
  set(tables_dir ${gen}/tables)
  set(out_dir ${PROJECT_BINARY_DIR}/generated/stage/scripting/lua-bindings/generated/${A_MODULE})
  file(GLOB types_tables CONFIGURE_DEPENDS ${tables_dir}/*/types.txt)
  file(GLOB module_tables CONFIGURE_DEPENDS ${tables_dir}/${A_MODULE}/*.txt)
  file(GLOB templates CONFIGURE_DEPENDS ${gen}/templates/*)
  set(common_deps ${gen}/generate.py ${templates} ${types_tables})
  set(run ${Python3_EXECUTABLE} ${gen}/generate.py --tables ${tables_dir} --module ${A_MODULE})
  # Every table is read for every output, so any table's fault stops the build.
  set(sources)
  foreach(table IN LISTS module_tables)
    get_filename_component(stem ${table} NAME_WE)
    if(stem STREQUAL "types")
      continue()
    endif()
    set(out ${out_dir}/${stem}.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${run} --table ${stem} --out ${out}
      DEPENDS ${common_deps} ${module_tables}
      COMMENT "Generating script bindings ${A_MODULE}/${stem}"
      VERBATIM)
    list(APPEND sources ${out})
  endforeach()
  add_custom_command(OUTPUT ${out_dir}/register.cpp ${out_dir}/register.h
    COMMAND ${run} --register --out ${out_dir}/register.cpp --header ${out_dir}/register.h
    DEPENDS ${common_deps} ${module_tables}
    COMMENT "Generating script module ${A_MODULE}"
    VERBATIM)
  list(APPEND sources ${out_dir}/register.cpp)
  target_sources(${A_TARGET} PRIVATE ${sources} ${out_dir}/register.h)
endfunction()
