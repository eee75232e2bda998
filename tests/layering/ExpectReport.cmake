# Runs the include check over the fixture tree: it must fail, reporting exactly the expected lines.
execute_process(COMMAND ${PYTHON} ${CHECK} --root ${ROOT} RESULT_VARIABLE result
                OUTPUT_VARIABLE report ERROR_QUIET)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "check-layering exited with ${result} on the fixture, expected 1")
endif()
if(NOT report STREQUAL expected)
  message(FATAL_ERROR "check-layering reported:\n${report}\nexpected:\n${expected}")
endif()
