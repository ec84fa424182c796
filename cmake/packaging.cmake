# What `cpack` makes in this build (cmake/pack.sh packs each from one
# staged install tree; `cpack -D PACKAGES=deb` makes only those named):
#   Windows:                  zip, a ZIP of the program, LICENSE, README.md
#                             and the manual as plain text;
#   SUBSET_SUM_MODE_STATIC:   tgz, subset-sum-mode-VERSION-linux-ARCH.tar.gz
#                             of bin/, share/man/man1/, LICENSE and README.md
#                             (deb and rpm on request);
#   elsewhere:                deb and rpm, a Debian package and an RPM.
# `cpack --config CPackSourceConfig.cmake` makes the source tarball.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME subset-sum-mode)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "subset-sum-mode reads a count n (0 to 29) and n signed 64-bit integers from
standard input, counts how many of the 2^n subsets give each sum, and writes
the largest count followed by every sum that reaches it.")
# cpack only calls cmake/pack.cmake, which stages and packs.
set(CPACK_GENERATOR External)
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING OFF)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/pack.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)
set(CPACK_SOURCE_PACKAGE_FILE_NAME subset-sum-mode-${PROJECT_VERSION})
set(CPACK_SUBSET_SUM_MODE_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_SUBSET_SUM_MODE_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_SUBSET_SUM_MODE_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md)
set(CPACK_SUBSET_SUM_MODE_STRIP ${CMAKE_STRIP})
# cpack is a process of its own: give it the build's date for file times.
set(CPACK_SUBSET_SUM_MODE_DATE "${SOURCE_DATE_EPOCH}")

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
  set(CPACK_SUBSET_SUM_MODE_PACKAGES zip)
  set(CPACK_PACKAGE_FILE_NAME subset-sum-mode-${PROJECT_VERSION}-win64)
  include(CPack)
  return()
endif()

install(TARGETS subset-sum-mode RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/subset-sum-mode.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package and the RPM, which any Linux build for a known machine
# can make, each named for the machine its program is for.
set(SUBSET_SUM_MODE_MAINTAINER
  "subset-sum-mode developers <subset-sum-mode@localhost>"
  CACHE STRING "The packages' maintainer, as Name <address>; set it to yours")
set(SUBSET_SUM_MODE_URL "https://subset-sum-mode.invalid/"
  CACHE STRING "The project's home page in the packages; set it to yours")
set(CPACK_PACKAGE_CONTACT "${SUBSET_SUM_MODE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SUBSET_SUM_MODE_URL}")
set(CPACK_SUBSET_SUM_MODE_DEB_ARCH "${deb_arch}")
set(CPACK_SUBSET_SUM_MODE_RPM_ARCH "${rpm_arch}")
set(CPACK_SUBSET_SUM_MODE_SHLIBDEPS OFF) # a static program has none
if(SUBSET_SUM_MODE_STATIC)
  set(arch "${SUBSET_SUM_MODE_ARCH}")
  if(NOT arch)
    set(arch "${deb_arch}")
  endif()
  if(NOT arch)
    message(FATAL_ERROR "Name the machine: -DSUBSET_SUM_MODE_ARCH=...")
  endif()
  set(CPACK_SUBSET_SUM_MODE_PACKAGES tgz)
  set(CPACK_PACKAGE_FILE_NAME
    subset-sum-mode-${PROJECT_VERSION}-linux-${arch})
elseif(deb_arch)
  set(CPACK_SUBSET_SUM_MODE_PACKAGES deb rpm)
  # Its libraries, as dpkg-shlibdeps finds them, are the .deb's Depends.
  set(CPACK_SUBSET_SUM_MODE_SHLIBDEPS ON)
else()
  message(STATUS "No Debian package or RPM: unknown machine ${cpu}")
  set(CPACK_SUBSET_SUM_MODE_PACKAGES tgz)
  set(CPACK_PACKAGE_FILE_NAME subset-sum-mode-${PROJECT_VERSION}-Linux)
endif()
include(CPack)
