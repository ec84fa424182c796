# Cross-builds for Linux on another machine with clang, on the libraries
# of Debian's cross compiler (g++-TRIPLET), for the triplet in
# SUBSET_SUM_MODE_TRIPLET, such as i686-linux-gnu (clang finds them by the
# triplet; Debian's g++-multilib, for -m32, conflicts with the cross
# compilers).
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${SUBSET_SUM_MODE_TRIPLET})
