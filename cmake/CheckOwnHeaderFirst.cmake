# Fails when a source file with a header of the same name beside it does not include that
# header before anything else: then the header compiles on its own wherever it is used.
#
#   cmake -DROOT=<source> -DDIRS=stage,classes,... -P CheckOwnHeaderFirst.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" dirs "${DIRS}")
set(faults "")
foreach(dir IN LISTS dirs)
  file(GLOB_RECURSE sources ${ROOT}/${dir}/*.cpp)
  foreach(source IN LISTS sources)
    string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
    if(NOT EXISTS ${header})
      continue()
    endif()
    get_filename_component(own ${header} NAME)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]" LIMIT_COUNT 1)
    if(NOT includes MATCHES "[\"</]${own}[\">]")
      file(RELATIVE_PATH shown ${ROOT} ${source})
      string(STRIP "${includes}" includes)
      string(APPEND faults "  ${shown}: first include is '${includes}', not ${own}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Sources that do not include their own header first:\n${faults}")
endif()
