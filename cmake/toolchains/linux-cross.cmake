# Shared by the toolchain files of the other Linux machines: Debian's cross compilers
# (g++-<triplet>) and qemu-user (qemu-user-static) to run what they build. The including file
# sets oneline_triplet and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${oneline_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${oneline_triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${oneline_triplet})
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
# qemu's name for the machine: its processor's, but for 32-bit ARM's.
string(REGEX REPLACE "^armv.*" "arm" qemu_cpu ${CMAKE_SYSTEM_PROCESSOR})
# The emulator takes the machine's C library from Debian's cross folder, and so do the programs
# that a test starts (through the kernel's binfmt_misc handler, which knows no -L): the library
# path keeps the system's library cache from pairing the cross folder's loader with a multiarch
# C library of another version (libc6:arm64), which breaks fork.
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-${qemu_cpu}-static -L ${CMAKE_FIND_ROOT_PATH} -E QEMU_LD_PREFIX=${CMAKE_FIND_ROOT_PATH}
    -E LD_LIBRARY_PATH=${CMAKE_FIND_ROOT_PATH}/lib)
