# oneline_flags: what every target of ours is compiled and linked with (the game, its platform,
# the tests, the benchmark, the fuzzer), and nothing that is not ours, GoogleTest built from
# source included. oneline_warnings: its warnings alone, for code that must not be hardened.
add_library(oneline_warnings INTERFACE)
add_library(oneline_flags INTERFACE)
target_compile_features(oneline_warnings INTERFACE cxx_std_20)

if(NOT MSVC AND NOT EMSCRIPTEN)
  # Position-independent code where asked for (oneline_target), and executables that are PIE,
  # whatever the compiler does by default.
  include(CheckPIESupported)
  check_pie_supported()
  set(oneline_pic ON)
else()
  set(oneline_pic OFF)
endif()
# oneline_target(<target> [WARNINGS_ONLY] [<library>...]): a target of ours: C++20 without
# compiler extensions, position-independent (the game a PIE, the tarball's a static PIE), linked
# with the libraries and compiled and linked with oneline_flags (with its warnings alone, not
# hardened, where asked).
function(oneline_target target)
  cmake_parse_arguments(PARSE_ARGV 1 target WARNINGS_ONLY "" "")
  set(flags oneline_flags)
  if(target_WARNINGS_ONLY)
    set(flags oneline_warnings)
  endif()
  target_link_libraries(${target} PRIVATE ${target_UNPARSED_ARGUMENTS} ${flags})
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF
                        POSITION_INDEPENDENT_CODE ${oneline_pic})
endfunction()

if(NOT MSVC)
  # Debug information names files relative to the source and build folders, so that builds from
  # different folders are the same byte for byte. The build folder's map, given last, wins for
  # a build folder inside the sources.
  target_compile_options(oneline_flags INTERFACE -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                                                 -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
endif()

if(ONELINE_HARDEN)
  target_compile_options(oneline_flags INTERFACE -fstack-protector-strong)
  if(WIN32)
    target_link_options(oneline_flags INTERFACE -fstack-protector-strong -Wl,--dynamicbase
                        -Wl,--high-entropy-va -Wl,--nxcompat)
  else()
    # Fortified functions need optimisation; a toolchain's own default level is replaced.
    target_compile_options(oneline_flags INTERFACE -fstack-clash-protection
                           "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    target_link_options(oneline_flags INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  endif()
endif()

if(MSVC)
  target_compile_options(oneline_warnings INTERFACE /W4 /permissive- $<$<BOOL:${ONELINE_WERROR}>:/WX>)
else()
  target_compile_options(oneline_warnings INTERFACE -Wall -Wextra -Wpedantic
                         $<$<BOOL:${ONELINE_WERROR}>:-Werror>)
endif()
target_link_libraries(oneline_flags INTERFACE oneline_warnings)

if(MINGW)
  # Self-contained programs: no MinGW runtime DLLs to ship or to find beside them.
  target_link_options(oneline_flags INTERFACE -static)
endif()

if(ONELINE_SANITIZE OR ONELINE_FUZZ)
  # The sanitizers name source files in the program; given relative paths, they name no folder
  # of the machine that built it.
  list(PREPEND CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/cmake/relative-paths
       ${CMAKE_SOURCE_DIR})
endif()
if(ONELINE_SANITIZE)
  # Any report fails the run: nothing is recovered from.
  target_compile_options(oneline_flags INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(oneline_flags INTERFACE -fsanitize=address,undefined)
endif()
