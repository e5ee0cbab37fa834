# Fails when the executable PROGRAM names the in-memory file system of the test support library,
# which belongs to the tests and the fuzzer only. Its symbols are listed with NM; the listing must
# show the program's own ordplan::Run, so that a stripped executable cannot pass unseen.
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${PROGRAM} failed: ${result}")
endif()
string(FIND "${symbols}" "ordplan::Run(" run)
if(run EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} lists no symbol ordplan::Run: stripped?")
endif()
string(REGEX MATCHALL "[^\n]*ordplan::Memory[^\n]*" found "${symbols}")
if(found)
  string(REPLACE ";" "\n" found "${found}")
  message(FATAL_ERROR "${PROGRAM} holds the in-memory file system:\n${found}")
endif()
