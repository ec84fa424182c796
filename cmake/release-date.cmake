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
    include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
    file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md newest
      REGEX "${changelog_heading}" LIMIT_COUNT 1)
    if(NOT newest MATCHES "${changelog_heading}")
      message(FATAL_ERROR "No date to stamp the build with: not a clone of "
        "this project, no SOURCE_DATE_EPOCH, no dated entry in CHANGELOG.md")
    endif()
    set(hour ${CMAKE_MATCH_5})
    set(minute ${CMAKE_MATCH_6})
    days_since_1970(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} days)
    math(EXPR SOURCE_DATE_EPOCH "(${days} * 24 + ${hour}) * 3600 + ${minute} * 60")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC) # honours SOURCE_DATE_EPOCH
