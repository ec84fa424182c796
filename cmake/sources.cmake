# program_sources(TARGET): the program's units, with each platform's files.
# src/데이터2.cpp holds the tally and main; the units beside it are named in
# BUILDING.md's map of the source.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
# Polymorphic allocators, where the standard library has them: the tally's
# nodes then come from memory of its own (each platform's tally_memory.h).
check_cxx_source_compiles("#if __has_include(<version>)
#include <version>
#endif
#ifndef __cpp_lib_memory_resource
#error no polymorphic allocators
#endif
int main() {}" HAVE_MEMORY_RESOURCE)

# The map's lookup loop lies in f: where the linker puts f decides whether
# that loop is split across a 64-byte line, which cost 1..29 10-14% in
# measured copies. The tally's unit starts each function on such a line and
# puts each target that is only jumped to (the loop's top among them) on
# one, so that no edit elsewhere moves the loop (BUILDING.md). Each flag
# where the compiler honours it (-Werror: clang ignores -falign-jumps with
# a warning).
set(pin_loop "")
foreach(flag -falign-functions=64 -falign-jumps=64)
  string(MAKE_C_IDENTIFIER "HONOURS_${flag}" have)
  set(CMAKE_REQUIRED_FLAGS -Werror)
  check_cxx_compiler_flag(${flag} ${have})
  unset(CMAKE_REQUIRED_FLAGS)
  if(${have} AND NOT EMSCRIPTEN)
    list(APPEND pin_loop ${flag})
  endif()
endforeach()

function(program_sources target)
  set(src ${PROJECT_SOURCE_DIR}/src)
  target_sources(${target} PRIVATE ${src}/데이터2.cpp ${src}/budget.cpp
    ${src}/characters.cpp ${src}/input.cpp ${src}/options.cpp
    ${src}/report.cpp ${src}/text.cpp)
  target_include_directories(${target} PRIVATE ${src})
  set_source_files_properties(${src}/데이터2.cpp PROPERTIES
    COMPILE_OPTIONS "${pin_loop}")
  # 64-bit offsets and resource limits on 32-bit systems too: a limit above
  # 4 GiB must not read as none.
  target_compile_definitions(${target} PRIVATE _FILE_OFFSET_BITS=64
    SUBSET_SUM_MODE_VERSION="${PROJECT_VERSION}")
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(${target} PRIVATE ${src}/linux/groups.cpp
      ${src}/linux/readings.cpp ${src}/linux/room.cpp)
    # The tally's nodes come from pieces of its own, or from operator new,
    # which the run then replaces to count them.
    if(HAVE_MEMORY_RESOURCE)
      target_sources(${target} PRIVATE ${src}/linux/pieces.cpp)
    else()
      target_sources(${target} PRIVATE ${src}/linux/new.cpp)
    endif()
    target_include_directories(${target} PRIVATE ${src}/linux)
  else()
    target_sources(${target} PRIVATE ${src}/other/room.cpp)
    target_include_directories(${target} PRIVATE ${src}/other)
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${src}/windows/stdin.cpp)
  else()
    target_sources(${target} PRIVATE ${src}/posix/stdin.cpp)
  endif()
endfunction()
