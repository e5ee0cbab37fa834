# Renders the manual page INPUT as plain text into OUTPUT, for the Windows package: mandoc's
# ASCII output without its overstrike (a character, a backspace, the character again for
# bold; an underscore and a backspace before a character for underline), with CR LF line ends.
#   cmake -DMANDOC=mandoc -DINPUT=ordplan.1 -DOUTPUT=ordplan.1.txt -P manual_text.cmake
execute_process(COMMAND ${MANDOC} -T ascii ${INPUT}
  OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mandoc failed on ${INPUT}: ${result}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
