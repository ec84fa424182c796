# What the build reads of CHANGELOG.md, for the source tarball's date and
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
