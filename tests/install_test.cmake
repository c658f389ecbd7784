# Installs the build into a scratch prefix, checks what landed there, builds the consumer
# project against the installed CMake package, runs it, and runs the installed program.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSCRATCH=... -DCONFIG=... -DVERSION=...
#       -DPROGRAM=<the program in the build tree> -DBINDIR=... -DLIBDIR=... -DINCLUDEDIR=...
#       -DMANDIR=... -DDOCDIR=... -DCHECKER=ON|OFF -DGENERATOR=... -DMAKE_PROGRAM=... -DCXX_COMPILER=... -DCXX_FLAGS=...
#       -DEXE_LINKER_FLAGS=... -P install_test.cmake
#
# The consumer is compiled with the compiler and flags of this build, so that in a sanitizer
# build it links the sanitizer runtime that the installed library needs.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/install_helpers.cmake)

set(config_option)
if(CONFIG)
  set(config_option --config ${CONFIG})
endif()
set(prefix ${SCRATCH}/prefix)
file(REMOVE_RECURSE ${SCRATCH})

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_option})

# Exactly the program, its manual page, the licence, the library, its headers (with the storage
# they hold, under detail/) and the CMake package.
set(required ${BINDIR}/nonogram ${MANDIR}/man1/nonogram.1 ${DOCDIR}/LICENSE
             ${INCLUDEDIR}/nonogram/solver/Nonogram.h
             ${INCLUDEDIR}/nonogram/solver/Colour.h
             ${INCLUDEDIR}/nonogram/solver/detail/ClueStore.h
             ${INCLUDEDIR}/nonogram/solver/detail/LineScratch.h
             ${LIBDIR}/cmake/nonogram/nonogramConfig.cmake
             ${LIBDIR}/cmake/nonogram/nonogramConfigVersion.cmake
             ${LIBDIR}/cmake/nonogram/nonogramTargets.cmake)
# The checker and its manual page too, where it was built.
if(CHECKER)
  list(APPEND required ${BINDIR}/nonogram-check ${MANDIR}/man1/nonogram-check.1)
endif()
foreach(file IN LISTS required)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
foreach(file IN LISTS installed)
  if(NOT file IN_LIST required
     AND NOT file MATCHES "^${LIBDIR}/libnonogram-solver\\.(a|so[.0-9]*)$"
     AND NOT file MATCHES "^${LIBDIR}/cmake/nonogram/nonogramTargets-[a-z]+\\.cmake$")
    message(FATAL_ERROR "installed but not wanted: ${file}")
  endif()
endforeach()

file(READ ${SOURCE_DIR}/LICENSE licence)
file(READ ${prefix}/${DOCDIR}/LICENSE installed_licence)
if(NOT installed_licence STREQUAL licence)
  message(FATAL_ERROR "${DOCDIR}/LICENSE differs from the project's LICENSE")
endif()
file(STRINGS ${prefix}/${LIBDIR}/cmake/nonogram/nonogramConfig.cmake spdx
     REGEX "^# SPDX-License-Identifier: MIT$")
if(NOT spdx)
  message(FATAL_ERROR "nonogramConfig.cmake names no SPDX licence identifier MIT")
endif()

# The consumer, configured against the scratch prefix only.
set(consumer ${SCRATCH}/consumer)
set(make_program)
if(MAKE_PROGRAM)
  set(make_program -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
run("configuring the consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${consumer}
    -G ${GENERATOR} ${make_program} -DCMAKE_BUILD_TYPE=${CONFIG}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_CXX_FLAGS=${CXX_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DNONOGRAM_VERSION=${VERSION})
load_cache(${consumer} READ_WITH_PREFIX found_ nonogram_DIR)
cmake_path(IS_PREFIX prefix "${found_nonogram_DIR}" NORMALIZE from_prefix)
if(NOT from_prefix)
  message(FATAL_ERROR "the consumer found nonogram in ${found_nonogram_DIR}, not in ${prefix}")
endif()
run("building the consumer" ${CMAKE_COMMAND} --build ${consumer} ${config_option})

set(consumer_program ${consumer}/consumer)
if(NOT EXISTS ${consumer_program})
  set(consumer_program ${consumer}/${CONFIG}/consumer)
endif()
execute_process(COMMAND ${consumer_program} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "...\n#.#\n...\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "the consumer gave status ${status}, output\n${out}\nerrors\n${err}")
endif()

# The installed program answers as the one in the build tree does.
expect_same_answer(${prefix}/${BINDIR}/nonogram ${PROGRAM} ${SOURCE_DIR}/samples/heart.txt)
