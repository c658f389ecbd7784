# Builds the Windows archive with CPack, checks the files in it, unpacks it into a scratch folder
# and runs the program from there (under the emulator when cross-built) on the sample puzzle.
#
# cmake -DBUILD_DIR=... -DCPACK=... -DCONFIG=... -DSCRATCH=... -DVERSION=... -DSOURCE_DIR=...
#       -DMANUAL=ON|OFF [-DEMULATOR=...] -P archive_test.cmake

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../install_helpers.cmake)

set(config_option)
if(CONFIG)
  set(config_option -C ${CONFIG})
endif()
file(REMOVE_RECURSE ${SCRATCH})
run("cpack -G ZIP" ${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}
    ${config_option})
file(GLOB archives ${SCRATCH}/nonogram-${VERSION}-*.zip)
list(LENGTH archives count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one nonogram-${VERSION}-SYSTEM.zip in ${SCRATCH}, found: ${archives}")
endif()

# One folder named as the archive, holding the program and its texts side by side.
set(unpacked ${SCRATCH}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${archives} DESTINATION ${unpacked})
cmake_path(GET archives STEM LAST_ONLY folder)
set(expected_files ${folder}/LICENSE.txt ${folder}/README.md ${folder}/nonogram.exe)
if(MANUAL)
  list(APPEND expected_files ${folder}/MANUAL.txt)
endif()
list(SORT expected_files)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${unpacked} ${unpacked}/*)
list(SORT files)
if(NOT files STREQUAL expected_files)
  message(FATAL_ERROR "unexpected files in ${archives}: ${files}\nexpected: ${expected_files}")
endif()
set(folder ${unpacked}/${folder})

# The texts: README.md as it is, the others with CR LF line ends, as Notepad shows them. Files
# are compared byte for byte, since CMake drops carriage returns from what it reads as text.
function(expect_same_file what file expected_file)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${file} ${expected_file}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what}: ${file} differs from ${expected_file}")
  endif()
endfunction()
expect_same_file("README.md in the archive" ${folder}/README.md ${SOURCE_DIR}/README.md)
file(READ ${SOURCE_DIR}/LICENSE licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${SCRATCH}/LICENSE.txt "${licence}")
expect_same_file("LICENSE with CR LF line ends" ${folder}/LICENSE.txt ${SCRATCH}/LICENSE.txt)
if(MANUAL)
  file(READ ${folder}/MANUAL.txt manual)
  # Byte by byte in hexadecimal, each byte followed by a blank: after CR LF pairs and printable
  # ASCII are taken out, nothing may be left.
  file(READ ${folder}/MANUAL.txt bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
  string(REPLACE "0d 0a " "" bytes "${bytes}")
  string(REGEX REPLACE "(09|[2-6][0-9a-f]|7[0-9a-e]) " "" bytes "${bytes}")
  if(NOT manual MATCHES "^NONOGRAM\\(1\\)" OR NOT manual MATCHES "\nSYNOPSIS\n +nonogram < "
     OR NOT manual MATCHES "\nEXIT STATUS\n" OR NOT bytes STREQUAL "")
    message(FATAL_ERROR "MANUAL.txt is not the manual page as ASCII text with CR LF line ends "
                        "(bytes left: ${bytes}):\n${manual}")
  endif()
endif()

# The program run from the unpacked folder on the sample; nothing else of the build near it.
set(sample ${SOURCE_DIR}/samples/heart.txt)
execute_process(COMMAND ${EMULATOR} ${folder}/nonogram.exe INPUT_FILE ${sample}
                WORKING_DIRECTORY ${folder} RESULT_VARIABLE status OUTPUT_FILE ${SCRATCH}/out
                ERROR_VARIABLE err)
string(CONCAT expected "##########\r\n" "#..####..#\r\n" "....##....\r\n" "..........\r\n"
       "..........\r\n" "#........#\r\n" "##......##\r\n" "###....###\r\n" "####..####\r\n"
       "##########\r\n")
file(WRITE ${SCRATCH}/expected_out "${expected}")
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "on ${sample}, nonogram.exe from the archive gave status ${status}, "
                      "errors\n${err}")
endif()
expect_same_file("the grid of ${sample}" ${SCRATCH}/out ${SCRATCH}/expected_out)
