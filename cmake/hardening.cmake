# harden(TARGET): builds TARGET hardened as current distributions build
# (PIE, stack protector and clash protection, control-flow or branch
# protection, fortified calls, read-only relocations bound at start), with
# each flag that this compiler and linker take. On Windows, and with
# SUBSET_SUM_MODE_STATIC, it is one program that needs no libraries beside
# it: a static PIE where the toolchain can make one, else plain static.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(hardening_compile "")
set(hardening_link "")
# The probes' "Performing Test ... Failed" lines would read as failing tests
# to one who builds the program: one line below says what is taken.
set(CMAKE_REQUIRED_QUIET ON)
# use(KIND FLAG...): adds the flags to hardening_KIND where the compiler (or
# the linker) takes them as they are used: together, the last one probed
# with the others before it (GCC ignores -Werror=format-security, with a
# warning, without -Wformat). A flag that is taken with a warning is
# ignored, not honoured: clang takes -mbranch-protection on x86-64, and
# clang 14 -fstack-clash-protection on arm64, as "argument unused during
# compilation". -Werror makes that warning fail the probe.
function(use kind)
  list(POP_BACK ARGN last)
  string(MAKE_C_IDENTIFIER "HONOURS ${ARGN} ${last}" have)
  list(JOIN ARGN " " CMAKE_REQUIRED_FLAGS)
  string(APPEND CMAKE_REQUIRED_FLAGS " -Werror")
  if(kind STREQUAL "compile")
    check_cxx_compiler_flag(${last} ${have})
  else()
    check_linker_flag(CXX ${last} ${have})
  endif()
  if(${have})
    list(APPEND hardening_${kind} ${ARGN} ${last})
    set(hardening_${kind} ${hardening_${kind}} PARENT_SCOPE)
  endif()
endfunction()

if(WIN32)
  set(hardening_link -static)
elseif(EMSCRIPTEN)
  # WebAssembly has none of these to take: its code and its calls' return
  # addresses lie outside the memory that the program can address.
else()
  # As Debian 13, Fedora and Ubuntu build: each where the toolchain has it
  # (control-flow protection on x86, branch protection on arm64).
  use(compile -fstack-protector-strong)
  use(compile -Wformat -Werror=format-security)
  use(compile -fstack-clash-protection)
  use(compile -fcf-protection)
  use(compile -mbranch-protection=standard)
  use(link -Wl,-z,relro)
  use(link -Wl,-z,now)
  # Fortification needs the optimizer; level 3 where the C library and the
  # compiler have it, else 2. A compiler's own default is replaced.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles("#include <cstdio>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error no level 3
#endif
int main() {}" HAVE_FORTIFY_SOURCE_3)
  unset(CMAKE_REQUIRED_FLAGS)
  if(HAVE_FORTIFY_SOURCE_3)
    set(fortify 3)
  else()
    set(fortify 2)
  endif()
  # Not _GLIBCXX_ASSERTIONS, as Fedora builds: its one check here, on the
  # map's lookups, needs the libstdc++ of GCC 12 (GLIBCXX_3.4.30), which
  # RHEL 9 lacks.
  list(APPEND hardening_compile $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=${fortify}>)
  if(SUBSET_SUM_MODE_STATIC)
    check_linker_flag(CXX -static-pie HAVE_STATIC_PIE)
    if(HAVE_STATIC_PIE)
      list(APPEND hardening_compile -fPIE)
      list(APPEND hardening_link -static-pie)
    else()
      list(APPEND hardening_link -static)
    endif()
  else()
    check_pie_supported()
    set(pie ON)
  endif()
endif()

unset(CMAKE_REQUIRED_QUIET)
string(GENEX_STRIP "${hardening_compile}" flags)
list(APPEND flags ${hardening_link})
if(fortify)
  list(APPEND flags -D_FORTIFY_SOURCE=${fortify})
endif()
if(pie)
  list(APPEND flags PIE)
endif()
if(flags AND NOT WIN32)
  list(JOIN flags " " flags)
  message(STATUS "Hardened with the flags this toolchain takes: ${flags}")
endif()

function(harden target)
  if(pie)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_compile_options(${target} PRIVATE ${hardening_compile})
  target_link_options(${target} PRIVATE ${hardening_link})
endfunction()
