# One date for everything the build stamps (manual page, package files), as
# SOURCE_DATE_EPOCH: the environment's if set, else the newest entry's of
# CHANGELOG.md, as Debian dates a package by its newest changelog entry; so
# a clone and its source tarball give the same packages. Never the time of
# the build. Configuring again when CHANGELOG.md changes keeps it current.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md)
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  check_source_date_epoch("${SOURCE_DATE_EPOCH}")
else()
  newest_changelog_date(${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md
    SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} "${SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC) # honours SOURCE_DATE_EPOCH
