# Fails when an engine area includes a header of an area above it.
#
#   cmake -DSTAGE_DIR=<source>/stage -DAREAS=foundation,platform,... [-DMUTUAL=scene,actions]
#         -P CheckLayering.cmake
#
# AREAS lists the areas from the ground up; each may include the areas before it. The
# areas in MUTUAL call each other and may also include one another. Areas missing from
# AREAS are not checked.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" areas "${AREAS}")
string(REPLACE "," ";" mutual "${MUTUAL}")

set(faults "")
set(below "")
foreach(area IN LISTS areas)
  # The areas this one must not include: every area after it, less its mutual partners.
  set(above ${areas})
  list(REMOVE_ITEM above ${below} ${area})
  if(area IN_LIST mutual)
    list(REMOVE_ITEM above ${mutual})
  endif()
  list(APPEND below ${area})
  if(NOT above)
    continue()
  endif()
  list(JOIN above "|" above_pattern)

  file(GLOB_RECURSE sources ${STAGE_DIR}/${area}/*.h ${STAGE_DIR}/${area}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]stage/(${above_pattern})/")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH shown ${STAGE_DIR} ${source})
      string(STRIP "${line}" line)
      string(APPEND faults "  stage/${shown}: ${line}\n")
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Areas include areas above them:\n${faults}")
endif()
message(STATUS "Areas include only the areas below them: ${AREAS}")
