# The terminal game for Linux, macOS and the BSDs (src/platform/posix_*): oneline, and on Linux
# the tarball's static twin, static/oneline.
add_library(oneline_platform STATIC ${PROJECT_SOURCE_DIR}/src/platform/posix_console.cpp
                                    ${PROJECT_SOURCE_DIR}/src/platform/posix_terminal.cpp)
target_link_libraries(oneline_platform PUBLIC oneline_game PRIVATE oneline_flags)

add_executable(oneline ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(oneline PRIVATE oneline_game oneline_platform oneline_flags)

# The tarball's game runs on any Linux: a static executable, with no shared library at all. A
# static PIE where the toolchain can link one: some C libraries ship its start file (rcrt1.o)
# for some machines only.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR ONELINE_SANITIZE OR ONELINE_FUZZ)
  return()
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fPIE)
set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
check_cxx_source_compiles("int main() { return 0; }" ONELINE_LINKS_STATIC_PIE)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
add_executable(oneline_static ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(oneline_static PRIVATE oneline_game oneline_platform oneline_flags)
if(ONELINE_LINKS_STATIC_PIE)
  # After the -pie that CMake adds for position-independent code, which it would override.
  target_link_libraries(oneline_static PRIVATE -static-pie)
else()
  set_target_properties(oneline_static PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(oneline_static PRIVATE -static)
endif()
set_target_properties(oneline_static PROPERTIES OUTPUT_NAME oneline
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/static)
