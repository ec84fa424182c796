# Read by cpack for each package it makes: file times are the build's date.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SUBSET_SUM_MODE_DATE}")
endif()
