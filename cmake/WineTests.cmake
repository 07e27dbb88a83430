# Tests that run Windows programs of the 64-bit build under Wine.
# One prefix per build tree (created on demand), one Wine server for the whole ctest run:
# the fixture starts it and ends it by its prefix afterwards.
set(WINE_DIR "${WIN64_BUILD_DIR}/wine")
set(WINE_PREFIX "${WINE_DIR}/prefix")
set(WINE_PORTS "${WINE_DIR}/ports")
set(WINE_ENV
  "WINEPREFIX=${WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml="
  "WINE_PORTS=${WINE_PORTS}" "WIN64_BUILD_DIR=${WIN64_BUILD_DIR}" "DIST_ROOT=${DIST_ROOT}"
  "REPO_ROOT=${CMAKE_SOURCE_DIR}")

if(NOT TEST wine_start)
  add_test(NAME wine_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/wineserver.sh start "${WINE_PREFIX}" "${WINE_PORTS}")
  add_test(NAME wine_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/wineserver.sh stop "${WINE_PREFIX}" "${WINE_PORTS}")
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 120)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine)
endif()

# add_wine_test(<name> COMMAND <cmd>... [SERIAL_PORTS])
# SERIAL_PORTS: the test maps COM ports onto its own ptys; such tests never run at once.
function(add_wine_test name)
  cmake_parse_arguments(W "SERIAL_PORTS" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 900)
  endif()
  add_test(NAME ${name} COMMAND ${W_COMMAND})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine LABELS wine TIMEOUT ${W_TIMEOUT})
  if(W_SERIAL_PORTS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_com_ports)
  endif()
endfunction()
