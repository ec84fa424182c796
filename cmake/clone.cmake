# clone_of(DIR OUT): sets OUT true where DIR is the top of a git clone, and
# false elsewhere: without git, or in a folder inside some other repository
# (say, an unpacked source tarball there). A clone that another user owns
# is read all the same (git would refuse it as of dubious ownership).
function(clone_of dir out)
  set(${out} FALSE PARENT_SCOPE)
  execute_process(COMMAND git -c safe.directory=${dir} -C ${dir}
    rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    RESULT_VARIABLE failed)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${dir}" here)
    if(top STREQUAL here)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  elseif(EXISTS ${dir}/.git)
    message(FATAL_ERROR "${dir} is a git clone that git cannot read: "
      "install git, so that only the files it tracks are packed")
  endif()
endfunction()
