# Asks ninja what a build of the built tree would run (a dry run: nothing is run or written) and
# fails when that would fetch art or remake the catalogue.
#   cmake -DBUILD_DIR=<build> -DNINJA=<ninja> -P CheckNoRefetch.cmake
execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -n -d explain quorvel_content
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE explain)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ninja -n failed (${rc}): ${out}${explain}")
endif()
string(REGEX MATCHALL "Fetching the [^\n]*|Building the catalogue[^\n]*" would "${out}")
if(would)
  string(REPLACE ";" "\n  " would "${would}")
  string(REGEX MATCHALL "ninja explain: [^\n]*(fetched|package.json|built.stamp)[^\n]*" why "${explain}")
  string(REPLACE ";" "\n  " why "${why}")
  message(FATAL_ERROR "a build of the built tree would run again:\n  ${would}\nbecause:\n  ${why}")
endif()
message(STATUS "a second build fetches nothing and keeps the catalogue")
