# What every cross toolchain file here shares: programs from this machine, libraries, headers and
# packages from the target's own folder (CMAKE_FIND_ROOT_PATH, which the including file sets).
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
