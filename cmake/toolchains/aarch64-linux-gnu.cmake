# 64-bit ARM Linux (arm64) with Debian's g++-aarch64-linux-gnu, run under qemu-user.
set(oneline_triplet aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
