# Writes a text file for the Windows archive with CR LF line ends: a copy of INPUT, or with
# MANUAL set, the manual page INPUT rendered as plain ASCII text by groff.
#
# cmake -DINPUT=... -DOUTPUT=... [-DMANUAL=ON -DGROFF=...] -P windows_text.cmake

cmake_minimum_required(VERSION 3.25)

if(MANUAL)
  # -P-cbou: no escape sequences, no overstriking for bold or underline, only the letters.
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${INPUT} RESULT_VARIABLE status
                  OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff failed on ${INPUT} (${status}):\n${errors}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
