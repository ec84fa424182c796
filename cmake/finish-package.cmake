# Run by cpack on the packages it has made: each is packed again by
# repack.sh, so that it is the same byte for byte whoever packs it, where,
# under whatever umask, time zone or file system.
cmake_policy(VERSION 3.20)
# The source tarball is packed from the tree that stage.cmake set aside.
set(tree "")
if(CPACK_INSTALLED_DIRECTORIES)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/source-tree)
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.(tar\\.gz|deb|zip)$")
    execute_process(COMMAND sh ${CPACK_SUBSET_SUM_MODE_SOURCE_DIR}/cmake/repack.sh
      ${package} $ENV{SOURCE_DATE_EPOCH} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
if(tree)
  file(REMOVE_RECURSE ${tree})
endif()
