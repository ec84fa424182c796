# The program as WebAssembly: subset-sum-mode.js and subset-sum-mode.wasm,
# one build that node runs as a console program (node subset-sum-mode.js)
# and that a page runs in a Web Worker, giving it Module.stdin, stdout and
# stderr (one byte a call) and reading the status from Module.onExit.
# Its memory grows on demand up to SUBSET_SUM_MODE_WASM_MEMORY, where
# allocation fails (with exceptions on, as std::bad_alloc).
set(SUBSET_SUM_MODE_WASM_MEMORY 4GB CACHE STRING
  "The most memory the WebAssembly program may grow to (at most 4GB)")
set(glue ${CMAKE_CURRENT_LIST_DIR}/wasm-pre.js)
# The glue names node's errors by Emscripten's table of error names, which
# only a response file can ask for: CMake would escape the $ of its name.
set(funcs ${CMAKE_CURRENT_BINARY_DIR}/wasm-library-funcs.txt)
file(WRITE ${funcs} "$ERRNO_CODES\n")
# wasm_program(TARGET MEMORY): builds TARGET so, its memory growing up to
# MEMORY (such as 4GB or 128MB).
function(wasm_program target memory)
  target_compile_options(${target} PRIVATE -fexceptions)
  target_link_options(${target} PRIVATE -fexceptions
    -sENVIRONMENT=web,worker,node -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=${memory}
    -sEXPORTED_RUNTIME_METHODS=callMain
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${funcs} --pre-js ${glue})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${glue})
endfunction()
wasm_program(subset-sum-mode ${SUBSET_SUM_MODE_WASM_MEMORY})
