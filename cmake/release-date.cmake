# One date for everything the build stamps (manual page, package files), as
# SOURCE_DATE_EPOCH: the environment's if set, else the last commit's in a
# clone of this project, else the newest entry's of CHANGELOG.md (as in a
# source tarball). Never the time of the build.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(SOURCE_DATE_EPOCH "")
  include(${CMAKE_CURRENT_LIST_DIR}/clone.cmake)
  clone_of(${CMAKE_CURRENT_SOURCE_DIR} clone)
  if(clone)
    execute_process(COMMAND git log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET)
  endif()
  if(NOT SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md newest
      REGEX "^## [^ ]+ \\([0-9]+-[0-9]+-[0-9]+ [0-9]+:[0-9]+ UTC\\)$" LIMIT_COUNT 1)
    if(NOT newest MATCHES
        "\\(([0-9]+)-0?([0-9]+)-0?([0-9]+) 0?([0-9]+):0?([0-9]+) UTC\\)$")
      message(FATAL_ERROR "No date to stamp the build with: not a clone of "
        "this project, no SOURCE_DATE_EPOCH, no dated entry in CHANGELOG.md")
    endif()
    # Days since 1970-01-01 of a civil date (proleptic Gregorian).
    set(y ${CMAKE_MATCH_1})
    set(m ${CMAKE_MATCH_2})
    set(d ${CMAKE_MATCH_3})
    if(m LESS_EQUAL 2)
      math(EXPR y "${y} - 1")
      math(EXPR m "${m} + 9")
    else()
      math(EXPR m "${m} - 3")
    endif()
    math(EXPR SOURCE_DATE_EPOCH "((${y} * 365 + ${y} / 4 - ${y} / 100 + \
${y} / 400 + (153 * ${m} + 2) / 5 + ${d} - 1 - 719468) * 24 + \
${CMAKE_MATCH_4}) * 3600 + ${CMAKE_MATCH_5} * 60")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC) # honours SOURCE_DATE_EPOCH
