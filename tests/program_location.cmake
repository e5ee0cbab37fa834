# Fails unless the location in a failure message of the executable PROGRAM is the offset of the
# failing call counted from the program's first byte as loaded (the address of its first
# loaded segment, which READELF lists; the GNU linker's __executable_start), as its symbols
# listed by NM show: PROGRAM is run (under EMULATOR, its words separated by commas, if given)
# in the empty directory WORK_DIR, where it fails with "File not found" at the driver's check
# after opening the input, so the location must fall inside ordplan::Run, or inside
# ordplan::CheckIo where that check is not inlined (a Debug build). Used as the test
# program_location, and by .ci/package on the static programs of the tarballs.
foreach(variable NM READELF PROGRAM WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "program_location.cmake needs -D${variable}=...")
  endif()
endforeach()
string(REPLACE "," ";" emulator "${EMULATOR}")

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${emulator} ${PROGRAM} WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE message)
file(REMOVE_RECURSE ${WORK_DIR})
# (execute_process gives the message's CR LF line ends as LF.)
if(NOT result EQUAL 1 OR NOT message MATCHES
   "^Exception EInOutError in module [^\n]* at ([0-9A-F]+)\\.\r?\nFile not found\\.\r?\n")
  message(FATAL_ERROR "${PROGRAM} without ordplan.txt: exit code ${result}, message:\n${message}")
endif()
set(location ${CMAKE_MATCH_1})

execute_process(COMMAND ${READELF} -lW ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE segments)
if(NOT result EQUAL 0 OR NOT segments MATCHES "\n *LOAD +0x[0-9a-f]+ +0x([0-9a-f]+) ")
  message(FATAL_ERROR "${READELF} -lW ${PROGRAM} lists no loaded segment (${result})")
endif()
math(EXPR address "0x${CMAKE_MATCH_1} + 0x${location}")

execute_process(COMMAND ${NM} -C -S --defined-only ${PROGRAM}
  RESULT_VARIABLE result OUTPUT_VARIABLE symbols)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} -C -S --defined-only ${PROGRAM} failed: ${result}")
endif()

# The function whose code holds the address (weak ones too: inline functions that a Debug build
# does not inline).
string(REGEX MATCHALL "[0-9a-f]+ [0-9a-f]+ [TtWw] [^\n]*" functions "${symbols}")
set(holder)
foreach(function IN LISTS functions)
  if(function MATCHES "^([0-9a-f]+) ([0-9a-f]+) [TtWw] (.*)$")
    set(name "${CMAKE_MATCH_3}")
    math(EXPR offset "${address} - 0x${CMAKE_MATCH_1}")
    math(EXPR size "0x${CMAKE_MATCH_2}")
    if(offset GREATER_EQUAL 0 AND offset LESS size)
      set(holder "${name}")
      break()
    endif()
  endif()
endforeach()
if(NOT holder MATCHES "^ordplan::(Run|CheckIo)\\(")
  message(FATAL_ERROR "The location ${location} of ${PROGRAM}'s failure falls into "
                      "\"${holder}\", not into ordplan::Run or ordplan::CheckIo")
endif()
message(STATUS "location ${location}: in ${holder}")
