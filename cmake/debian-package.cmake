# The Debian package: cpack -G DEB in the build tree.
set(SUBSET_SUM_MODE_MAINTAINER
  "subset-sum-mode developers <subset-sum-mode@localhost>"
  CACHE STRING "The package's maintainer, as Name <address>; set it to yours")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME subset-sum-mode)
set(CPACK_PACKAGE_CONTACT "${SUBSET_SUM_MODE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "subset-sum-mode reads a count n (0 to 29) and n signed 64-bit integers from
standard input, counts how many of the 2^n subsets give each sum, and writes
the largest count followed by every sum that reaches it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped as Debian strips, .comment included, by debian-docs.cmake, which
# also adds what the staging tree still needs: the gzipped manual page, the
# copyright file and the changelog.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-docs.cmake)
set(CPACK_SUBSET_SUM_MODE_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
# cpack is a process of its own: give it the build's date for file times.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-date.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/cpack-date.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-date.cmake)
