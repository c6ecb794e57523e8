# The Windows console game (src/platform/windows_console.cpp): one self-contained oneline.exe
# with the game's icon and its version information (packaging/oneline.rc.in).
add_library(oneline_platform STATIC ${PROJECT_SOURCE_DIR}/src/platform/windows_console.cpp)
# timeBeginPeriod: Sleep at a 1 ms timer resolution.
target_link_libraries(oneline_platform PUBLIC oneline_game PRIVATE winmm oneline_flags)

add_executable(oneline ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(oneline PRIVATE oneline_game oneline_platform oneline_flags)
if(MINGW)
  enable_language(RC)
  set(ONELINE_WINDOWS_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/oneline.ico)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/oneline.rc.in oneline.rc @ONLY)
  target_sources(oneline PRIVATE ${PROJECT_BINARY_DIR}/oneline.rc)
  set_source_files_properties(${PROJECT_BINARY_DIR}/oneline.rc PROPERTIES
                              OBJECT_DEPENDS ${ONELINE_WINDOWS_ICON})
endif()
