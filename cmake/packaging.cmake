# What `cpack` makes in this build, and the install rules behind it:
#   Windows:                  a ZIP of the program, LICENSE, README.md and the
#                             manual as plain text (windows-package.cmake);
#   SUBSET_SUM_MODE_STATIC:   subset-sum-mode-VERSION-linux-ARCH.tar.gz of
#                             bin/, share/man/man1/, LICENSE and README.md;
#   elsewhere:                a Debian package and an RPM.
# stage.cmake finishes each package's staging tree.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME subset-sum-mode)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "subset-sum-mode reads a count n (0 to 29) and n signed 64-bit integers from
standard input, counts how many of the 2^n subsets give each sum, and writes
the largest count followed by every sum that reaches it.")
set(CPACK_SUBSET_SUM_MODE_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_SUBSET_SUM_MODE_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md)
set(CPACK_SUBSET_SUM_MODE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/finish-package.cmake)
set(CPACK_STRIP_FILES OFF) # stage.cmake strips as Debian does
# cpack is a process of its own: give it the build's date for file times.
set(CPACK_SUBSET_SUM_MODE_DATE "${SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)
# The source tarball: cpack --config CPackSourceConfig.cmake. In a clone,
# stage.cmake keeps only the files that git tracks.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME subset-sum-mode-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" source_re
  "${CMAKE_CURRENT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_re}/\\.git/" "^${source_re}/build[^/]*/")

# The machine the program is for, in Debian's and RPM's words; unknown ones
# get no such package.
set(SUBSET_SUM_MODE_ARCH "" CACHE STRING
  "The machine's name in a static tarball's file name (default: Debian's)")
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" cpu)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(bits 64)
else()
  set(bits 32) # also for a 32-bit program on a 64-bit kernel
endif()
if(cpu MATCHES "^(arm|aarch64)")
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#ifndef __ARM_PCS_VFP
#error soft-float calls
#endif
int main() {}" SUBSET_SUM_MODE_ARM_HARD_FLOAT)
endif()
if(cpu MATCHES "^(x86_64|amd64)$" AND bits EQUAL 64)
  set(deb_arch amd64)
  set(rpm_arch x86_64)
elseif(cpu MATCHES "^(i.86|x86|x86_64|amd64)$")
  set(deb_arch i386)
  set(rpm_arch i686)
elseif(cpu MATCHES "^(aarch64|arm64)$" AND bits EQUAL 64)
  set(deb_arch arm64)
  set(rpm_arch aarch64)
elseif(cpu MATCHES "^(arm|aarch64)" AND SUBSET_SUM_MODE_ARM_HARD_FLOAT)
  set(deb_arch armhf)
  set(rpm_arch armv7hl)
elseif(cpu MATCHES "^(arm|aarch64)")
  set(deb_arch armel)
  set(rpm_arch armv5tel)
elseif(cpu MATCHES "^(ppc64le|powerpc64le)$")
  set(deb_arch ppc64el)
  set(rpm_arch ppc64le)
elseif(cpu MATCHES "^mips64" AND bits EQUAL 64 AND
    CMAKE_CXX_BYTE_ORDER STREQUAL "LITTLE_ENDIAN")
  set(deb_arch mips64el)
  set(rpm_arch mips64el)
elseif(cpu MATCHES "^(powerpc|ppc)$" AND bits EQUAL 32)
  set(deb_arch powerpc)
  set(rpm_arch ppc)
elseif(cpu MATCHES "^(s390x|riscv64)$")
  set(deb_arch ${cpu})
  set(rpm_arch ${cpu})
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-package.cmake)
  include(CPack)
  return()
endif()

install(TARGETS subset-sum-mode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/subset-sum-mode.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package and the RPM, which any Linux build for a known machine
# can make (cpack -G DEB), each named for the machine its program is for.
set(SUBSET_SUM_MODE_MAINTAINER
  "subset-sum-mode developers <subset-sum-mode@localhost>"
  CACHE STRING "The packages' maintainer, as Name <address>; set it to yours")
set(SUBSET_SUM_MODE_URL "https://subset-sum-mode.invalid/"
  CACHE STRING "The project's home page in the packages; set it to yours")
set(CPACK_PACKAGE_CONTACT "${SUBSET_SUM_MODE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SUBSET_SUM_MODE_URL}")
set(CPACK_SUBSET_SUM_MODE_MACHINE "${deb_arch}") # stage.cmake: none, none made

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
if(NOT SUBSET_SUM_MODE_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${rpm_arch})
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Engineering")
set(CPACK_RPM_PACKAGE_URL "${SUBSET_SUM_MODE_URL}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_VENDOR "subset-sum-mode developers")
# Not meant to move: no Prefix, so rpm --prefix cannot move it.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_AUTOREQPROV ON)
# The directories it shares with the system are not its own.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man
  /usr/share/man/man1 /usr/share/licenses)
set(CPACK_RPM_USER_FILELIST
  "%license /usr/share/licenses/subset-sum-mode/LICENSE")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
# Reproducible: times from SOURCE_DATE_EPOCH, no build host; no
# /usr/lib/.build-id links, which belong to debuginfo packages; and none of
# rpmbuild's own stripping and compressing, which stage.cmake has done (and
# which would date the program anew).
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${SUBSET_SUM_MODE_MAINTAINER}
%define __os_install_post %{nil}
%define _build_id_links none
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define source_date_epoch_from_changelog 0")

if(SUBSET_SUM_MODE_STATIC)
  set(arch "${SUBSET_SUM_MODE_ARCH}")
  if(NOT arch)
    set(arch "${deb_arch}")
  endif()
  if(NOT arch)
    message(FATAL_ERROR "Name the machine: -DSUBSET_SUM_MODE_ARCH=...")
  endif()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME
    subset-sum-mode-${PROJECT_VERSION}-linux-${arch})
elseif(deb_arch)
  set(CPACK_GENERATOR DEB RPM)
else()
  message(STATUS "No Debian package or RPM: unknown machine ${cpu}")
  set(CPACK_GENERATOR TGZ)
endif()
include(CPack)
