# Functions shared by the install test and the Debian package test.

# Runs a command; stops the test with its output when it fails. Leaves its output in `out`.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Runs `program` and `reference` on the puzzle file `input`; both must succeed with the same
# standard output and standard error.
function(expect_same_answer program reference input)
  execute_process(COMMAND ${reference} INPUT_FILE ${input} RESULT_VARIABLE want_status
                  OUTPUT_VARIABLE want_out ERROR_VARIABLE want_err)
  execute_process(COMMAND ${program} INPUT_FILE ${input} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT want_status EQUAL 0 OR NOT status EQUAL 0 OR NOT out STREQUAL want_out
     OR NOT err STREQUAL want_err)
    message(FATAL_ERROR "on ${input}, ${program} gave status ${status}, output\n${out}\n"
                        "errors\n${err}\n${reference} gave status ${want_status}, output\n"
                        "${want_out}\nerrors\n${want_err}")
  endif()
endfunction()
