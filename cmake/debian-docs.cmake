# Run by cpack on the Debian package's staging tree: strips the program as
# Debian does, gzips the manual page, and writes the copyright file (from
# LICENSE) and the changelog (from CHANGELOG.md) in Debian's formats.
set(src ${CPACK_SUBSET_SUM_MODE_SOURCE_DIR})
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${doc})

execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
  ${usr}/bin/${CPACK_PACKAGE_NAME} COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE pages ${usr}/share/man/*.1)
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Lines of a text file as a list; ";" is kept as "<semicolon>" until written.
function(lines_of path out)
  file(READ ${path} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# copyright: the licence, machine-readable (MIT is "Expat" to Debian).
lines_of(${src}/LICENSE license)
set(holder "")
set(body "")
foreach(line IN LISTS license)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(holder "${CMAKE_MATCH_1}")
  elseif(holder AND NOT line STREQUAL "")
    string(APPEND body "\n " "${line}")
  elseif(body)
    string(APPEND body "\n .") # a blank line of the licence
  endif()
endforeach()
string(REGEX REPLACE "\n \\.$" "" body "${body}")
string(REPLACE "<semicolon>" ";" body "${body}")
file(WRITE ${doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${holder}
License: Expat${body}
")

# changelog: one entry a release of CHANGELOG.md, "## VERSION (DATE TIME UTC)"
# and its "- " items; the newest entry must be this version.
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(days Sun Mon Tue Wed Thu Fri Sat)
set(offsets 0 3 2 5 0 3 5 1 4 6 2 4) # for the day of the week
lines_of(${src}/CHANGELOG.md changes)
set(out "")
set(trailer "")
foreach(line IN LISTS changes)
  if(line MATCHES
      "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+) ([0-9:]+) UTC\\)$")
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    set(m ${CMAKE_MATCH_3})
    set(d ${CMAKE_MATCH_4})
    set(time ${CMAKE_MATCH_5})
    string(REGEX REPLACE "^0" "" m "${m}") # not octal
    string(REGEX REPLACE "^0" "" d "${d}")
    math(EXPR m "${m} - 1")
    set(y ${year})
    if(NOT out AND NOT version STREQUAL CPACK_PACKAGE_VERSION)
      message(FATAL_ERROR "CHANGELOG.md begins with ${version}, "
        "not ${CPACK_PACKAGE_VERSION}")
    endif()
    list(GET offsets ${m} offset)
    if(m LESS 2)
      math(EXPR y "${y} - 1")
    endif()
    math(EXPR dow "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
    list(GET days ${dow} day)
    list(GET months ${m} month)
    string(APPEND out "${trailer}"
      "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${CPACK_PACKAGE_CONTACT}  ${day}, ${d} ${month} ${year} ${time}:00 +0000\n\n")
  elseif(trailer AND line MATCHES "^- (.*)$")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(trailer AND line MATCHES "^  (.*)$")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
string(APPEND out "${trailer}")
string(REPLACE "<semicolon>" ";" out "${out}")
file(WRITE ${doc}/changelog "${out}")
execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
