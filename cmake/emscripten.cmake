# Builds for WebAssembly with Emscripten (Debian's emscripten, or any em++
# on the path), through Emscripten's own toolchain file:
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
find_program(SUBSET_SUM_MODE_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${SUBSET_SUM_MODE_EM_CONFIG} EMSCRIPTEN_ROOT
  OUTPUT_VARIABLE emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
include(${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
# Its linker runs JavaScript tools of its own under node, with Debian's
# node modules (acorn), which a node from elsewhere (such as NodeSource's)
# does not look for in /usr/share/nodejs.
if(IS_DIRECTORY /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env
    NODE_PATH=/usr/share/nodejs)
endif()
