# Fetches one art package (npm: `npm pack`; Debian: `apt-get download`) or takes a file given in
# TARBALL, checks its SHA-512 against the art list, and unpacks it (or its folder SUBDIR) into
# DEST_DIR. Only SVG and JSON data are read from it; nothing in it is run.
#   cmake -DPACKAGE=@twemoji/svg -DVERSION=15.0.0 -DSHA512=<hex> -DWORK=<dir> -DDEST_DIR=<dir>
#         [-DKIND=npm|deb] [-DSUBDIR=<folder in the package>] [-DTARBALL=<file>] -P FetchArt.cmake
# Writes DEST_DIR/.fetched (package, version and digest) last, as the build's stamp.
foreach(var PACKAGE VERSION SHA512 WORK DEST_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "FetchArt: ${var} is not set")
  endif()
endforeach()
if(NOT KIND)
  set(KIND npm)
endif()
file(MAKE_DIRECTORY ${WORK})

if(TARBALL)
  set(tgz ${TARBALL})
elseif(KIND STREQUAL "npm")
  find_program(NPM_PROGRAM npm)
  if(NOT NPM_PROGRAM)
    message(FATAL_ERROR "npm is needed to fetch the art ${PACKAGE}@${VERSION}: install it "
                        "(scripts/deps.sh does) or pass a local tarball (docs/catalogue.md), or build "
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
elseif(KIND STREQUAL "deb")
  # A copy downloaded earlier serves again (the digest below still checks it).
  file(GLOB tgz ${WORK}/${PACKAGE}_*.deb)
  if(NOT tgz)
    find_program(APT_GET_PROGRAM apt-get)
    if(NOT APT_GET_PROGRAM)
      message(FATAL_ERROR "apt-get is needed to fetch the Debian package ${PACKAGE}=${VERSION}, or pass its .deb (docs/catalogue.md)")
    endif()
    message(STATUS "Fetching ${PACKAGE}=${VERSION} with apt-get download")
    execute_process(COMMAND ${APT_GET_PROGRAM} download -q ${PACKAGE}=${VERSION}
                    WORKING_DIRECTORY ${WORK}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "apt-get download ${PACKAGE}=${VERSION} failed (${rc}): ${err}")
    endif()
    file(GLOB tgz ${WORK}/${PACKAGE}_*.deb)
  endif()
  list(GET tgz 0 tgz)
else()
  message(FATAL_ERROR "FetchArt: unknown KIND ${KIND}")
endif()
if(NOT EXISTS ${tgz})
  message(FATAL_ERROR "FetchArt: ${tgz} does not exist")
endif()

file(SHA512 ${tgz} got)
if(NOT got STREQUAL SHA512)
  message(FATAL_ERROR "${tgz} is not the ${PACKAGE} ${VERSION} the art list names: its SHA-512 is "
                      "${got}, expected ${SHA512}")
endif()

file(REMOVE_RECURSE ${WORK}/unpack ${DEST_DIR})
file(ARCHIVE_EXTRACT INPUT ${tgz} DESTINATION ${WORK}/unpack)
if(KIND STREQUAL "deb")
  # A .deb is an ar archive around the data tarball.
  file(GLOB data ${WORK}/unpack/data.tar.*)
  if(NOT data)
    message(FATAL_ERROR "${tgz} holds no data tarball")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${data} DESTINATION ${WORK}/unpack/root)
  set(top ${WORK}/unpack/root)
else()
  set(top ${WORK}/unpack/package)
  if(NOT EXISTS ${top}/package.json)
    message(FATAL_ERROR "${tgz} holds no package/ folder")
  endif()
endif()
if(SUBDIR)
  set(top ${top}/${SUBDIR})
endif()
if(NOT IS_DIRECTORY ${top})
  message(FATAL_ERROR "${tgz} holds no folder ${SUBDIR}")
endif()
get_filename_component(parent ${DEST_DIR} DIRECTORY)
file(MAKE_DIRECTORY ${parent})
file(RENAME ${top} ${DEST_DIR})
file(REMOVE_RECURSE ${WORK}/unpack)
file(WRITE ${DEST_DIR}/.fetched "${PACKAGE} ${VERSION} ${SHA512}\n")
