# Fetches the emoji package with npm (or takes a tarball given in TARBALL), checks its SHA-512
# against the art list, and unpacks it into DEST_DIR. Only SVG files are used from it; nothing in
# it is run.
#   cmake -DPACKAGE=@twemoji/svg -DVERSION=15.0.0 -DSHA512=<hex> -DWORK=<dir> -DDEST_DIR=<dir>
#         [-DTARBALL=<file.tgz>] -P FetchArt.cmake
foreach(var PACKAGE VERSION SHA512 WORK DEST_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "FetchArt: ${var} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})

if(TARBALL)
  set(tgz ${TARBALL})
else()
  find_program(NPM_PROGRAM npm)
  if(NOT NPM_PROGRAM)
    message(FATAL_ERROR "npm is needed to fetch the emoji art (${PACKAGE}@${VERSION}): install it "
                        "(scripts/deps.sh does) or pass -DQUORVEL_TWEMOJI_TGZ=<tarball>, or build "
                        "without the catalogue (-DQUORVEL_BUILD_CONTENT=OFF).")
  endif()
  message(STATUS "Fetching ${PACKAGE}@${VERSION} with npm")
  # --prefer-offline: a copy in npm's own cache serves without asking the registry.
  execute_process(COMMAND ${NPM_PROGRAM} pack ${PACKAGE}@${VERSION} --pack-destination ${WORK} --silent --prefer-offline
                  WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm pack ${PACKAGE}@${VERSION} failed (${rc}): ${err}")
  endif()
  string(REGEX REPLACE ".*\n" "" name "${out}")
  set(tgz ${WORK}/${name})
endif()
if(NOT EXISTS ${tgz})
  message(FATAL_ERROR "FetchArt: ${tgz} does not exist")
endif()

file(SHA512 ${tgz} got)
if(NOT got STREQUAL SHA512)
  message(FATAL_ERROR "${tgz} is not the ${PACKAGE}@${VERSION} the art list names: its SHA-512 is "
                      "${got}, expected ${SHA512}")
endif()

file(REMOVE_RECURSE ${WORK}/unpack ${DEST_DIR})
file(ARCHIVE_EXTRACT INPUT ${tgz} DESTINATION ${WORK}/unpack)
if(NOT EXISTS ${WORK}/unpack/package/package.json)
  message(FATAL_ERROR "${tgz} holds no package/ folder")
endif()
file(RENAME ${WORK}/unpack/package ${DEST_DIR})
file(REMOVE_RECURSE ${WORK}/unpack)
