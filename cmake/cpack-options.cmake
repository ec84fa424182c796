# Read by cpack before it packs: only its External generator, which calls
# pack.cmake, is this build's; file times are the build's date, unless the
# environment gives one now.
if(NOT CPACK_GENERATOR STREQUAL "External")
  string(REPLACE ";" ", " packages "${CPACK_SUBSET_SUM_MODE_PACKAGES}")
  message(FATAL_ERROR "cpack -G ${CPACK_GENERATOR}: not made here. Plain "
    "cpack makes this build's packages (${packages}); "
    "name some with cpack -D PACKAGES=...")
endif()
include(${CPACK_SUBSET_SUM_MODE_SOURCE_DIR}/cmake/changelog.cmake)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  check_source_date_epoch("$ENV{SOURCE_DATE_EPOCH}")
else()
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SUBSET_SUM_MODE_DATE}")
endif()
