# Builds the Debian package with CPack, checks its control fields and its files, unpacks it
# into a scratch root and runs the program from there. Skipped without dpkg-deb.
#
# cmake -DBUILD_DIR=... -DCPACK=... -DCONFIG=... -DSCRATCH=... -DVERSION=... -DSAMPLE=...
#       -DPROGRAM=<the program in the build tree> -DPAGE=man/nonogram.1 -DSTATIC_RUNTIME=ON|OFF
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

# The C library always; the C++ runtime only when it is not linked into the program.
run("dpkg-deb --field" ${DPKG_DEB} --field ${packages} Package Version Depends)
if(out MATCHES "Depends: [^\n]*libstdc\\+\\+6")
  set(needs_runtime ON)
else()
  set(needs_runtime OFF)
endif()
if(NOT out MATCHES "Package: nonogram\n" OR NOT out MATCHES "Version: ${VERSION}\n"
   OR NOT out MATCHES "Depends: [^\n]*libc6" OR (needs_runtime AND STATIC_RUNTIME)
   OR NOT (needs_runtime OR STATIC_RUNTIME))
  message(FATAL_ERROR "unexpected control fields (C++ runtime linked statically: ${STATIC_RUNTIME}):\n${out}")
endif()

# The program and its manual page, nothing else.
set(root ${SCRATCH}/root)
run("dpkg-deb --extract" ${DPKG_DEB} --extract ${packages} ${root})
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT files)
if(NOT files MATCHES "^usr/bin/nonogram;usr/share/man/man1/nonogram\\.1(\\.gz)?$")
  message(FATAL_ERROR "unexpected files in the package: ${files}")
endif()
list(GET files 1 page)
if(page MATCHES "\\.gz$")
  run("gzip -dc" gzip -dc ${root}/${page})
else()
  file(READ ${root}/${page} out)
endif()
file(READ ${PAGE} source_page)
if(NOT out STREQUAL source_page)
  message(FATAL_ERROR "${page} in the package differs from ${PAGE}")
endif()

expect_same_answer(${root}/usr/bin/nonogram ${PROGRAM} ${SAMPLE})
