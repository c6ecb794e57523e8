# IBM Z Linux (s390x, big-endian) with Debian's g++-s390x-linux-gnu, run under qemu-user.
set(oneline_triplet s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
