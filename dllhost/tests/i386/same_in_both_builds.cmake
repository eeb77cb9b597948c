# Runs the layout check of both builds; each must pass, and both must print the same sizes and
# the same encoded bytes (everything after the first line, which names the build).
foreach(_build NATIVE I386)
  execute_process(COMMAND ${${_build}} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${${_build}} failed (${_rc}):\n${_out}${_err}")
  endif()
  string(REGEX REPLACE "^[^\n]*\n" "" _out_${_build} "${_out}")
  message(STATUS "${_out}")
endforeach()
if(NOT _out_NATIVE STREQUAL _out_I386)
  message(FATAL_ERROR "the builds differ:\n${_out_NATIVE}--\n${_out_I386}")
endif()
