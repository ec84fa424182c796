# Run by cpack (its External generator): cmake/pack.sh stages the build's
# install tree and packs it, or the source tree, into the packages asked
# for; cpack then copies them out.
cmake_policy(VERSION 3.20)
# The first package's path is the one cpack took for the generator's JSON
# (see cpack-options.cmake): pack.sh packs over it.
get_filename_component(out "${CPACK_TEMPORARY_PACKAGE_FILE_NAME}" DIRECTORY)
file(REMOVE_RECURSE "${out}")
file(MAKE_DIRECTORY "${out}")
foreach(field NAME VERSION FILE_NAME DESCRIPTION_SUMMARY DESCRIPTION CONTACT
    HOMEPAGE_URL)
  set(ENV{PACK_${field}} "${CPACK_PACKAGE_${field}}")
endforeach()
set(ENV{PACK_SOURCE_FILE_NAME} "${CPACK_SOURCE_PACKAGE_FILE_NAME}")
foreach(field SOURCE_DIR BUILD_DIR CHANGELOG STRIP DEB_ARCH RPM_ARCH SHLIBDEPS)
  set(ENV{PACK_${field}} "${CPACK_SUBSET_SUM_MODE_${field}}")
endforeach()
execute_process(COMMAND sh ${CPACK_SUBSET_SUM_MODE_SOURCE_DIR}/cmake/pack.sh
  ${out} ${CPACK_SUBSET_SUM_MODE_PACKED} RESULT_VARIABLE failed)
if(failed)
  string(REPLACE ";" ", " packages "${CPACK_SUBSET_SUM_MODE_PACKED}")
  message(FATAL_ERROR "cmake/pack.sh could not pack ${packages}")
endif()
if(NOT EXISTS "${CPACK_TEMPORARY_PACKAGE_FILE_NAME}")
  message(FATAL_ERROR "cmake/pack.sh made no ${CPACK_TEMPORARY_PACKAGE_FILE_NAME}")
endif()
file(GLOB made "${out}/*")
list(REMOVE_ITEM made "${CPACK_TEMPORARY_PACKAGE_FILE_NAME}") # copied already
set(CPACK_EXTERNAL_BUILT_PACKAGES ${made})
