# harden(TARGET): builds TARGET hardened as Debian builds are (PIE, stack
# protector, fortified calls, read-only relocations bound at start), with
# each flag that this compiler and linker take; on Windows, and with
# SUBSET_SUM_MODE_STATIC, as one program that needs no libraries beside it.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(hardening_compile "")
foreach(flag -fstack-protector-strong -Wformat -Werror=format-security)
  string(MAKE_C_IDENTIFIER "HAVE${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have})
    list(APPEND hardening_compile ${flag})
  endif()
endforeach()
set(hardening_link "")
if(NOT WIN32)
  foreach(flag -Wl,-z,relro -Wl,-z,now)
    string(MAKE_C_IDENTIFIER "HAVE${flag}" have)
    check_linker_flag(CXX ${flag} ${have})
    if(${have})
      list(APPEND hardening_link ${flag})
    endif()
  endforeach()
endif()
if(WIN32)
  set(static_link -static)
elseif(SUBSET_SUM_MODE_STATIC)
  # A static PIE keeps address-space randomisation; where the toolchain has
  # none (no rcrt1.o), a plain static program.
  check_linker_flag(CXX -static-pie HAVE_STATIC_PIE)
  set(static_link $<IF:$<BOOL:${HAVE_STATIC_PIE}>,-static-pie,-static>)
endif()
if(NOT WIN32 AND NOT (SUBSET_SUM_MODE_STATIC AND NOT HAVE_STATIC_PIE))
  check_pie_supported()
  set(pie ON)
endif()

function(harden target)
  if(pie)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_compile_options(${target} PRIVATE ${hardening_compile})
  if(NOT WIN32)
    # Fortification needs the optimizer.
    target_compile_definitions(${target} PRIVATE
      $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(${target} PRIVATE ${hardening_link} ${static_link})
endfunction()
