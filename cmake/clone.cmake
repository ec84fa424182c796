# clone_of(DIR OUT): sets OUT true where DIR is the top of a git clone, and
# false elsewhere: without git, or in a folder inside some other repository
# (say, an unpacked source tarball there).
function(clone_of dir out)
  set(${out} FALSE PARENT_SCOPE)
  execute_process(COMMAND git -C ${dir} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE failed)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${dir}" here)
    if(top STREQUAL here)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()
