# Run by cpack on each package's staging tree before it is packed:
#   source tarball: keeps only the files that git tracks, in a clone;
#   every package of the program: strips it as Debian does;
#   Debian package and RPM: gzips the manual page, adds the licence (Debian's
#   copyright file, or RPM's %license file) and the changelog made from
#   CHANGELOG.md;
#   static tarball: adds LICENSE and README.md;
# and last sets every mode (directories and programs 755, files 644), so that
# a packager's umask changes nothing, and every time to SOURCE_DATE_EPOCH.
cmake_policy(VERSION 3.20) # cpack runs this as a script
set(src ${CPACK_SUBSET_SUM_MODE_SOURCE_DIR})
set(stage ${CPACK_TEMPORARY_DIRECTORY})
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(name ${CPACK_PACKAGE_NAME})

# Lines of a text file as a list. Each character that a CMake list gives a
# meaning to (; [ ] \) is kept as a control character until written.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(ASCII 4 backslash)
function(lines_of path out)
  file(READ ${path} text)
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
function(write_text path text)
  string(REPLACE "${semicolon}" ";" text "${text}")
  string(REPLACE "${open}" "[" text "${text}")
  string(REPLACE "${close}" "]" text "${text}")
  string(REPLACE "${backslash}" "\\" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$" AND NOT CPACK_SUBSET_SUM_MODE_MACHINE)
  message(FATAL_ERROR "No ${CPACK_GENERATOR} package for an unknown machine")
endif()

if(CPACK_INSTALLED_DIRECTORIES) # the source tarball
  include(${src}/cmake/clone.cmake)
  clone_of(${src} clone)
  if(clone)
    set(git git -c safe.directory=${src} -c core.quotePath=off -C ${src})
    execute_process(COMMAND ${git} ls-files
      OUTPUT_VARIABLE tracked COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${git} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
    if(changed)
      message(WARNING "The source tarball holds uncommitted changes, as the "
        "work tree has them:\n${changed}")
    endif()
    string(REPLACE "\n" ";" tracked "${tracked}")
    file(GLOB_RECURSE present RELATIVE ${stage} ${stage}/*)
    foreach(file IN LISTS present)
      if(NOT file IN_LIST tracked)
        file(REMOVE ${stage}/${file})
      endif()
    endforeach()
    # Directories left empty
    execute_process(COMMAND find ${stage} -mindepth 1 -type d -empty -delete)
  endif()
  # cpack cannot read a file whose name is not ASCII (src/데이터2.cpp) where
  # the locale is not UTF-8: its own packing gets an empty folder, and
  # finish-package.cmake packs this tree.
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/source-tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  get_filename_component(top ${stage} NAME)
  file(RENAME ${stage} ${tree}/${top})
  file(MAKE_DIRECTORY ${stage})
  set(stage ${tree}/${top})
else()
  set(program ${usr}/bin/${name})
  if(EXISTS ${program})
    execute_process(COMMAND ${CPACK_SUBSET_SUM_MODE_STRIP}
      --remove-section=.comment --remove-section=.note ${program}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()

if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  file(GLOB_RECURSE pages ${usr}/share/man/*.1)
  foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

if(CPACK_GENERATOR STREQUAL "TGZ" AND NOT CPACK_INSTALLED_DIRECTORIES)
  file(COPY ${src}/LICENSE ${src}/README.md DESTINATION ${usr})
endif()

if(CPACK_GENERATOR STREQUAL "RPM")
  file(COPY ${src}/LICENSE DESTINATION ${usr}/share/licenses/${name})
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
  # copyright: the licence, machine-readable (MIT is "Expat" to Debian).
  set(doc ${usr}/share/doc/${name})
  file(MAKE_DIRECTORY ${doc})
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
  write_text(${doc}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${name}

Files: *
Copyright: ${holder}
License: Expat${body}
")
endif()

if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  # The changelog: one entry a release of CHANGELOG.md, "## VERSION (DATE
  # TIME UTC)" and its "- " items, in Debian's or RPM's format; the newest
  # entry must be this version.
  include(${src}/cmake/changelog.cmake)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(days Sun Mon Tue Wed Thu Fri Sat)
  lines_of(${CPACK_SUBSET_SUM_MODE_CHANGELOG} changes)
  set(deb "")
  set(rpm "")
  set(trailer "")
  foreach(line IN LISTS changes)
    if(line MATCHES "${changelog_heading}")
      set(version ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_2})
      set(time "${CMAKE_MATCH_5}:${CMAKE_MATCH_6}")
      math(EXPR m "${CMAKE_MATCH_3}") # 1 to 12, without a leading zero
      math(EXPR d "${CMAKE_MATCH_4}")
      if(NOT trailer AND NOT version STREQUAL CPACK_PACKAGE_VERSION)
        message(FATAL_ERROR "CHANGELOG.md begins with ${version}, "
          "not ${CPACK_PACKAGE_VERSION}")
      endif()
      days_since_1970(${year} ${m} ${d} since)
      math(EXPR dow "(${since} + 4) % 7")
      math(EXPR m "${m} - 1")
      list(GET days ${dow} day)
      list(GET months ${m} month)
      string(APPEND deb "${trailer}"
        "${name} (${version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${CPACK_PACKAGE_CONTACT}  ${day}, ${d} ${month} ${year} ${time}:00 +0000\n\n")
      if(rpm)
        string(APPEND rpm "\n")
      endif()
      string(APPEND rpm "* ${day} ${month} ${d} ${year} ${CPACK_PACKAGE_CONTACT} - ${version}-${CPACK_RPM_PACKAGE_RELEASE}\n")
    elseif(trailer AND line MATCHES "^- (.*)$")
      string(APPEND deb "  * ${CMAKE_MATCH_1}\n")
      string(APPEND rpm "- ${CMAKE_MATCH_1}\n")
    elseif(trailer AND line MATCHES "^  (.*)$")
      string(APPEND deb "    ${CMAKE_MATCH_1}\n")
      string(APPEND rpm "  ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
  if(CPACK_GENERATOR STREQUAL "DEB")
    write_text(${doc}/changelog "${deb}${trailer}")
    execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
  else()
    string(REPLACE "%" "%%" rpm "${rpm}") # not a macro
    write_text(${CPACK_RPM_CHANGELOG_FILE} "${rpm}")
  endif()
endif()

execute_process(COMMAND chmod -R u+rwX,go=u-w ${stage} COMMAND_ERROR_IS_FATAL ANY)
# And every file time, as the build's date.
execute_process(COMMAND find ${stage} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
  COMMAND_ERROR_IS_FATAL ANY)
