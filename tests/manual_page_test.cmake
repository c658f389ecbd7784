# Checks the manual page: groff formats it without a single warning, and its heading names the
# version being built. Skipped when groff (Debian package groff-base) is not installed.
#
# cmake -DPAGE=man/nonogram.1 -DVERSION=... -P manual_page_test.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS ${PAGE} heading REGEX "^\\.TH ")
string(FIND "${heading}" "\"nonogram ${VERSION}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the heading of ${PAGE} does not name nonogram ${VERSION}: ${heading}")
endif()

find_program(GROFF groff)
if(NOT GROFF)
  message("Skipped: groff is not installed")
  return()
endif()
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE} gave status ${status}:\n${out}${err}")
endif()
