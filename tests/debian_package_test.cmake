# Builds the Debian package with CPack, checks its control fields and its files, unpacks it
# into a scratch root and runs the program from there. Skipped without dpkg-deb.
#
# cmake -DBUILD_DIR=... -DCPACK=... -DCONFIG=... -DSCRATCH=... -DVERSION=... -DSAMPLE=...
#       -DPROGRAM=<the program in the build tree> -DPAGE=man/nonogram.1 -DLICENCE=LICENSE
#       -P debian_package_test.cmake

cmake_minimum_required(VERSION 3.25)

find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message("Skipped: dpkg-deb is not installed")
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/install_helpers.cmake)

set(config_option)
if(CONFIG)
  set(config_option -C ${CONFIG})
endif()
file(REMOVE_RECURSE ${SCRATCH})
run("cpack -G DEB" ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}
    ${config_option})
file(GLOB packages ${SCRATCH}/nonogram_${VERSION}_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one nonogram_${VERSION}_ARCH.deb in ${SCRATCH}, found: ${packages}")
endif()

run("dpkg-deb --field" ${DPKG_DEB} --field ${packages} Package Version Depends)
if(NOT out MATCHES "Package: nonogram\n" OR NOT out MATCHES "Version: ${VERSION}\n"
   OR NOT out MATCHES "Depends: [^\n]*libc6")
  message(FATAL_ERROR "unexpected control fields:\n${out}")
endif()
string(REGEX MATCH "Depends: ([^\n]*)" depends "${out}")
set(depends ", ${CMAKE_MATCH_1},")

# The program, its manual page and the licence as the copyright file, nothing else.
set(root ${SCRATCH}/root)
run("dpkg-deb --extract" ${DPKG_DEB} --extract ${packages} ${root})
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT files)
if(NOT files MATCHES
   "^usr/bin/nonogram;usr/share/doc/nonogram/copyright;usr/share/man/man1/nonogram\\.1(\\.gz)?$")
  message(FATAL_ERROR "unexpected files in the package: ${files}")
endif()
file(READ ${root}/usr/share/doc/nonogram/copyright copyright)
file(READ ${LICENCE} licence)
if(NOT copyright STREQUAL licence)
  message(FATAL_ERROR "usr/share/doc/nonogram/copyright differs from ${LICENCE}")
endif()
list(GET files 2 page)
if(page MATCHES "\\.gz$")
  run("gzip -dc" gzip -dc ${root}/${page})
else()
  file(READ ${root}/${page} out)
endif()
file(READ ${PAGE} source_page)
if(NOT out STREQUAL source_page)
  message(FATAL_ERROR "${page} in the package differs from ${PAGE}")
endif()

# Every shared library that the program loads and that a Debian package holds (the C++ library
# among them, whichever it is) comes from a package that Depends names. A program linked
# statically loads none.
find_program(LDD ldd)
find_program(DPKG dpkg)
set(dynamic OFF)
if(LDD AND DPKG)
  execute_process(COMMAND ${LDD} ${root}/usr/bin/nonogram RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    set(dynamic ON)
  elseif(NOT "${out}${err}" MATCHES "not a dynamic executable")
    message(FATAL_ERROR "ldd failed (${status}):\n${out}\n${err}")
  endif()
endif()
if(dynamic)
  string(REGEX MATCHALL "=> (/[^ \n]+)" libraries "${out}")
  foreach(library IN LISTS libraries)
    string(REGEX REPLACE "^=> " "" library "${library}")
    execute_process(COMMAND ${DPKG} -S ${library} RESULT_VARIABLE status OUTPUT_VARIABLE owner
                    ERROR_QUIET)
    if(NOT status EQUAL 0)
      file(REAL_PATH ${library} library)
      execute_process(COMMAND ${DPKG} -S ${library} RESULT_VARIABLE status
                      OUTPUT_VARIABLE owner ERROR_QUIET)
    endif()
    if(status EQUAL 0)
      string(REGEX REPLACE "[:,].*" "" package "${owner}")
      string(REGEX REPLACE "([+.])" "\\\\\\1" package_pattern "${package}")
      if(NOT depends MATCHES "[ ,|]${package_pattern}[ ,(]")
        message(FATAL_ERROR "the program loads ${library} of ${package}, "
                            "which Depends does not name:${depends}")
      endif()
    endif()
  endforeach()
endif()

expect_same_answer(${root}/usr/bin/nonogram ${PROGRAM} ${SAMPLE})
