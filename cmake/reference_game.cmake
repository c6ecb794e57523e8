# The native Linux game whose frames the other builds' frames must equal: the fixture of the
# frames checks. The default, the default workflow's game (build-default/oneline), is built or
# brought up to date here, so that it is the game of these very sources; a game named elsewhere
# must be there.
#
#   cmake -DGAME=<game> -DSOURCE=<source folder> -P reference_game.cmake
if(GAME STREQUAL "${SOURCE}/build-default/oneline")
  if(NOT EXISTS ${SOURCE}/build-default/CMakeCache.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} --preset default WORKING_DIRECTORY ${SOURCE}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${SOURCE}/build-default --target oneline -j2
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT EXISTS ${GAME})
  message(FATAL_ERROR "no reference game at ${GAME} "
                      "(set ONELINE_REFERENCE_GAME to a native Linux build's oneline)")
endif()
message("reference game: ${GAME}")
