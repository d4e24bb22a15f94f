# start: makes the wine prefix when it is new and leaves a server running in
# it; stop: ends that server and every wine process of the prefix.
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} -all)
if(ACTION STREQUAL "start")
  file(MAKE_DIRECTORY "${PREFIX}")
  execute_process(COMMAND "${WINESERVER}" -p INPUT_FILE /dev/null
                  OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  execute_process(COMMAND "${WINE64}" wineboot --init INPUT_FILE /dev/null
                  OUTPUT_FILE "${PREFIX}.log" ERROR_FILE "${PREFIX}.log" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot failed (${status}); see ${PREFIX}.log")
  endif()
else()
  execute_process(COMMAND "${WINESERVER}" -k)
endif()
