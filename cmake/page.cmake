# The web page: a folder of static files, web/'s page, scripts and worker
# beside the program's .js and .wasm, that any static host serves, and its
# ZIP, both made by the build: subset-sum-mode-VERSION-web(.zip).
set(page_name subset-sum-mode-${PROJECT_VERSION}-web)
set(page_dir ${CMAKE_BINARY_DIR}/${page_name})
set(page_zip ${CMAKE_BINARY_DIR}/${page_name}.zip)
set(page_files ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js
  ${CMAKE_SOURCE_DIR}/web/check.js ${CMAKE_SOURCE_DIR}/web/worker.js
  ${CMAKE_SOURCE_DIR}/web/chart.js ${CMAKE_SOURCE_DIR}/web/tally.js ${CMAKE_SOURCE_DIR}/web/served.js
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/README.md)
add_custom_command(OUTPUT ${page_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${page_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} $<TARGET_FILE:subset-sum-mode>
    $<TARGET_FILE_DIR:subset-sum-mode>/subset-sum-mode.wasm ${page_dir}
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/pack-zip.sh ${page_dir} ${page_zip}
    ${SOURCE_DATE_EPOCH}
  DEPENDS subset-sum-mode ${page_files} ${CMAKE_SOURCE_DIR}/cmake/pack-zip.sh
    ${CMAKE_SOURCE_DIR}/cmake/pack-tree.sh
  COMMENT "The page's folder and ${page_name}.zip"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${page_zip})

if(NOT BUILD_TESTING)
  return()
endif()
# The test's own program, the same but for a memory cap that a run reaches
# in seconds: capped/subset-sum-mode.js, served in the page for the
# out-of-memory case.
add_executable(subset-sum-mode-capped)
program_sources(subset-sum-mode-capped)
wasm_program(subset-sum-mode-capped 128MB)
set_target_properties(subset-sum-mode-capped PROPERTIES
  OUTPUT_NAME subset-sum-mode RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/capped)

# The page in headless Chromium, from 127.0.0.1; skipped (status 77) where
# node or chromium is missing.
find_program(NODE node)
find_program(CHROMIUM NAMES chromium chromium-browser)
if(NOT CHROMIUM AND SUBSET_SUM_MODE_ALL_TESTS)
  message(FATAL_ERROR "chromium not found, for the page test: install the "
    "Debian package chromium, or configure without -DSUBSET_SUM_MODE_ALL_TESTS=ON")
endif()
if(NODE)
  add_test(NAME page COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tests/page-test.mjs
    ${page_dir} ${CMAKE_BINARY_DIR}/capped ${CMAKE_BINARY_DIR})
else()
  add_test(NAME page COMMAND sh -c
    "echo '[ SKIPPED  ] page: node not found (Debian package nodejs)'; exit 77")
endif()
set_tests_properties(page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
  ENVIRONMENT CHROMIUM=${CHROMIUM})
