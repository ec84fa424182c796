# Run by cpack (its External generator): cmake/pack.sh stages the build's
# install tree and packs it, or the source tree, into the packages asked
# for; cpack then copies them out.
cmake_policy(VERSION 3.20)
# What this build offers: its own packages, and a .deb and an RPM on Linux
# for a machine that Debian and RPM have names for.
set(offered ${CPACK_SUBSET_SUM_MODE_PACKAGES})
if(CPACK_SUBSET_SUM_MODE_DEB_ARCH)
  list(APPEND offered deb rpm)
  list(REMOVE_DUPLICATES offered)
endif()
if(CPACK_INSTALLED_DIRECTORIES) # cpack --config CPackSourceConfig.cmake
  set(packages source)
  set(offered source)
elseif(DEFINED PACKAGES)
  set(packages ${PACKAGES})
else()
  set(packages ${CPACK_SUBSET_SUM_MODE_PACKAGES})
endif()
list(REMOVE_DUPLICATES packages) # each packed once
foreach(package IN LISTS packages)
  if(NOT package IN_LIST offered)
    string(REPLACE ";" ", " offered "${offered}")
    message(FATAL_ERROR "No ${package} package in this build: it makes ${offered}")
  endif()
endforeach()
if(NOT packages)
  message(FATAL_ERROR "No package named: PACKAGES is empty")
endif()

set(out ${CPACK_TOPLEVEL_DIRECTORY}/packed)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})
foreach(field NAME VERSION FILE_NAME DESCRIPTION_SUMMARY DESCRIPTION CONTACT
    HOMEPAGE_URL)
  set(ENV{PACK_${field}} "${CPACK_PACKAGE_${field}}")
endforeach()
set(ENV{PACK_SOURCE_FILE_NAME} "${CPACK_SOURCE_PACKAGE_FILE_NAME}")
foreach(field SOURCE_DIR BUILD_DIR CHANGELOG STRIP DEB_ARCH RPM_ARCH SHLIBDEPS)
  set(ENV{PACK_${field}} "${CPACK_SUBSET_SUM_MODE_${field}}")
endforeach()
execute_process(COMMAND sh ${CPACK_SUBSET_SUM_MODE_SOURCE_DIR}/cmake/pack.sh
  ${out} ${packages} RESULT_VARIABLE failed)
if(failed)
  string(REPLACE ";" ", " packages "${packages}")
  message(FATAL_ERROR "cmake/pack.sh could not pack ${packages}")
endif()
file(GLOB made ${out}/*)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${made})
