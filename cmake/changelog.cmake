# What the build reads of CHANGELOG.md, for the date of the build and
# the packages' changelogs.

# A release's heading, "## VERSION (YYYY-MM-DD HH:MM UTC)": the version,
# year, month, day, hour and minute are matches 1 to 6.
set(changelog_heading
  "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+) ([0-9]+):([0-9]+) UTC\\)$")

# days_since_1970(YEAR MONTH DAY OUT): the days from 1970-01-01 to that date
# of the proleptic Gregorian calendar (so its weekday is (OUT + 4) % 7, with
# Sunday 0).
function(days_since_1970 y m d out)
  if(m LESS_EQUAL 2) # a year from March, so that February comes last
    math(EXPR y "${y} - 1")
    math(EXPR m "${m} + 9")
  else()
    math(EXPR m "${m} - 3")
  endif()
  math(EXPR days "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400 + \
(153 * ${m} + 2) / 5 + ${d} - 1 - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# newest_changelog_date(CHANGELOG OUT): the newest entry's date and time, in
# seconds since 1970.
function(newest_changelog_date changelog out)
  file(STRINGS ${changelog} newest REGEX "${changelog_heading}" LIMIT_COUNT 1)
  if(NOT newest MATCHES "${changelog_heading}")
    message(FATAL_ERROR "No date to stamp the build with: no SOURCE_DATE_EPOCH "
      "and no dated entry in ${changelog}")
  endif()
  set(hour ${CMAKE_MATCH_5})
  set(minute ${CMAKE_MATCH_6})
  days_since_1970(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} days)
  math(EXPR seconds "(${days} * 24 + ${hour}) * 3600 + ${minute} * 60")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# check_source_date_epoch(VALUE): stops unless VALUE is a date as
# SOURCE_DATE_EPOCH must be, a non-negative decimal integer.
function(check_source_date_epoch value)
  if(NOT value MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${value}\": it must be a "
      "non-negative decimal integer (seconds since 1970), or unset")
  endif()
endfunction()
