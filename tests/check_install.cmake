# Installs into a scratch prefix and checks what lands there; the man page must
# render without a warning where man is installed.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(installed bin/tunsnip bin/tunstitch bin/tunsnip-batch bin/tunplay
                  share/man/man1/tunsnip.1.gz share/man/man1/tunstitch.1.gz
                  share/man/man1/tunsnip-batch.1.gz share/man/man1/tunplay.1.gz
                  share/doc/tunsnip/copyright
                  share/doc/tunsnip/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
find_program(MAN man)
if(MAN)
  foreach(page tunsnip tunstitch tunsnip-batch tunplay)
    execute_process(COMMAND "${MAN}" --warnings -l "${PREFIX}/share/man/man1/${page}.1.gz"
                    OUTPUT_QUIET ERROR_VARIABLE warnings)
    if(NOT warnings STREQUAL "")
      message(FATAL_ERROR "${page}.1 warnings:\n${warnings}")
    endif()
  endforeach()
endif()
