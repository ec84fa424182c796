# The Windows package: cpack in the build tree gives a ZIP of one folder with
# the program, its licence, the README and the manual as plain text,
# rendered from the manual page by groff.
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "groff renders the manual for Windows: "
    "install it (Debian package groff-base)")
endif()
set(manual ${CMAKE_CURRENT_BINARY_DIR}/subset-sum-mode.txt)
add_custom_command(OUTPUT ${manual}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF}
    -DPAGE=${CMAKE_CURRENT_BINARY_DIR}/subset-sum-mode.1 -DTEXT=${manual}
    -P ${CMAKE_CURRENT_LIST_DIR}/render-manual.cmake
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/subset-sum-mode.1
    ${CMAKE_CURRENT_LIST_DIR}/render-manual.cmake
  COMMENT "Rendering the manual as text")
add_custom_target(manual ALL DEPENDS ${manual})

install(TARGETS subset-sum-mode RUNTIME DESTINATION .)
install(FILES LICENSE README.md ${manual} DESTINATION .)
