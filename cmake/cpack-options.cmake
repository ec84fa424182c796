# Read by cpack before it packs: only its External generator, which calls
# pack.cmake, is this build's; the packages it makes are chosen here; file
# times are the build's date, unless the environment gives one now.
cmake_policy(VERSION 3.20)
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
# In a clone, only git tells which files the source tarball holds: said here,
# before cpack starts packing, in one message.
if(packages STREQUAL "source" AND EXISTS "${CPACK_SUBSET_SUM_MODE_SOURCE_DIR}/.git")
  execute_process(COMMAND git --version RESULT_VARIABLE no_git
    OUTPUT_QUIET ERROR_QUIET)
  if(no_git)
    message(FATAL_ERROR "No source tarball: ${CPACK_SUBSET_SUM_MODE_SOURCE_DIR} "
      "is a git clone, and without git the files that it tracks cannot be "
      "told from the rest. Install git (Debian package git) and pack again.")
  endif()
endif()
foreach(package IN LISTS packages)
  if(NOT package IN_LIST offered)
    string(REPLACE ";" ", " offered "${offered}")
    message(FATAL_ERROR "No ${package} package in this build: it makes ${offered}")
  endif()
endforeach()
if(NOT packages)
  message(FATAL_ERROR "No package named: PACKAGES is empty")
endif()
set(CPACK_SUBSET_SUM_MODE_PACKED ${packages})

# The External generator writes a JSON description of the packing to the
# path it takes for its package, and cpack copies every file of that list
# beside the packages. That path is the first package's, as cmake/pack.sh
# names it, so the package is packed over the JSON and it goes no further.
list(GET packages 0 first)
set(name ${CPACK_PACKAGE_NAME})
set(version ${CPACK_PACKAGE_VERSION})
if(first STREQUAL "deb")
  set(first ${name}_${version}_${CPACK_SUBSET_SUM_MODE_DEB_ARCH}.deb)
elseif(first STREQUAL "rpm")
  set(first ${name}-${version}-1.${CPACK_SUBSET_SUM_MODE_RPM_ARCH}.rpm)
elseif(first STREQUAL "tgz")
  set(first ${CPACK_PACKAGE_FILE_NAME}.tar.gz)
elseif(first STREQUAL "zip")
  set(first ${CPACK_PACKAGE_FILE_NAME}.zip)
else()
  set(first ${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz)
endif()
set(packed "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/${CPACK_TOPLEVEL_TAG}/External/packed")
file(MAKE_DIRECTORY "${packed}")
set(CPACK_TEMPORARY_PACKAGE_FILE_NAME "${packed}/${first}")
