# 32-bit ARMv7 Linux with hard float (armhf) with Debian's g++-arm-linux-gnueabihf, run under
# qemu-user.
set(oneline_triplet arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
