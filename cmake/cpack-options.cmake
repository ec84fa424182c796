# Read by cpack for each package it makes: file times are the build's date,
# unless the environment gives one now.
include(${CPACK_SUBSET_SUM_MODE_SOURCE_DIR}/cmake/changelog.cmake)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  check_source_date_epoch("$ENV{SOURCE_DATE_EPOCH}")
else()
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SUBSET_SUM_MODE_DATE}")
endif()

# rpmbuild cannot work under a path with spaces: an RPM is made through a
# link to the package folder from /tmp, one for each such folder, kept for
# the next packing (cpack writes through it after the last script).
if(CPACK_GENERATOR STREQUAL "RPM" AND CPACK_PACKAGE_DIRECTORY MATCHES " ")
  string(MD5 key "${CPACK_PACKAGE_DIRECTORY}")
  set(link /tmp/subset-sum-mode-rpm-${key})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${CPACK_PACKAGE_DIRECTORY} ${link} SYMBOLIC)
  endif()
  set(CPACK_PACKAGE_DIRECTORY ${link})
endif()
