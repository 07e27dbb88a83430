# Tests that run Windows programs under Wine: each runs against the 64-bit build and, as a
# twin named <name>_win32, against the 32-bit build as shipped, through the 32-bit runner
# (scripts/wine32.sh). One prefix per build tree (created on demand), one Wine server per
# prefix for the whole ctest run: the fixtures start it and end it by its prefix afterwards.
# Labels: "wine" for the 64-bit runs, "wine32" for the 32-bit ones (ctest -L wine32).
option(WINE32_TESTS "Run every Wine test also against the 32-bit build (build/win32, dist/win32)" ON)
set(WIN32_BUILD_DIR "${CMAKE_SOURCE_DIR}/build/win32" CACHE PATH "32-bit Windows build tree (the 32-bit tests run it)")
if(DEFINED ENV{WINE32_RUNTIME})
  set(wine32_runtime_default "$ENV{WINE32_RUNTIME}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(wine32_runtime_default "$ENV{XDG_CACHE_HOME}/wine32-runner")
else()
  set(wine32_runtime_default "$ENV{HOME}/.cache/wine32-runner")
endif()
set(WINE32_RUNTIME "${wine32_runtime_default}" CACHE PATH "Folder of the 32-bit runner (scripts/wine32.sh setup)")

set(WINE_DIR "${WIN64_BUILD_DIR}/wine")
set(WINE_PREFIX "${WINE_DIR}/prefix")
set(WINE_PORTS "${WINE_DIR}/ports")
# WINDOWS_BUILD_DIR and DIST_DIR: the build tree and the deliverables under test.
# Wine reaches file names beyond the ANSI code page only under a UTF-8 locale; C.UTF-8 also keeps
# that code page Windows-1252, whatever the machine's own locale is.
set(WINE_ENV
  "LC_ALL=C.UTF-8" "WINEPREFIX=${WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml="
  "WINE_PORTS=${WINE_PORTS}" "WIN64_BUILD_DIR=${WIN64_BUILD_DIR}" "DIST_ROOT=${DIST_ROOT}"
  "WINDOWS_BUILD=win64" "WINDOWS_BUILD_DIR=${WIN64_BUILD_DIR}" "DIST_DIR=${DIST_ROOT}/win64"
  "REPO_ROOT=${CMAKE_SOURCE_DIR}")

set(WINE32_DIR "${WIN32_BUILD_DIR}/wine")
set(WINE32_PREFIX "${WINE32_DIR}/prefix")
set(WINE32_PORTS "${WINE32_DIR}/ports")
# The launcher runs Wine's 32-bit loader under qemu; the machine's own 64-bit server serves
# the 32-bit prefix. Tests that read WIN64_BUILD_DIR still get the tree under test.
set(WINE32_ENV
  "LC_ALL=C.UTF-8" "WINEPREFIX=${WINE32_PREFIX}" "WINEARCH=win32" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml="
  "WINE=${WINE32_RUNTIME}/root/usr/lib/wine/wine" "WINESERVER=/usr/lib/wine/wineserver64"
  "WINE32_RUNTIME=${WINE32_RUNTIME}"
  "WINE_PORTS=${WINE32_PORTS}" "WIN64_BUILD_DIR=${WIN32_BUILD_DIR}" "DIST_ROOT=${DIST_ROOT}"
  "WINDOWS_BUILD=win32" "WINDOWS_BUILD_DIR=${WIN32_BUILD_DIR}" "DIST_DIR=${DIST_ROOT}/win32"
  "REPO_ROOT=${CMAKE_SOURCE_DIR}")
# Plain code runs 6 to 12 times slower under the emulation.
set(WINE32_TIMEOUT_FACTOR 3)

if(NOT TEST wine_start)
  add_test(NAME wine_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/wineserver.sh start "${WINE_PREFIX}" "${WINE_PORTS}")
  add_test(NAME wine_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/wineserver.sh stop "${WINE_PREFIX}" "${WINE_PORTS}")
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine LABELS wine TIMEOUT 120)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS wine)
  if(WINE32_TESTS)
    # Also refuses when the runner's Wine is not the machine's version.
    add_test(NAME wine32_start COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine32.sh start "${WINE32_PREFIX}" "${WINE32_PORTS}")
    add_test(NAME wine32_stop COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine32.sh stop "${WINE32_PREFIX}")
    set_tests_properties(wine32_start PROPERTIES FIXTURES_SETUP wine32 LABELS wine32 TIMEOUT 600
      ENVIRONMENT "WINE32_RUNTIME=${WINE32_RUNTIME}")
    set_tests_properties(wine32_stop PROPERTIES FIXTURES_CLEANUP wine32 LABELS wine32
      ENVIRONMENT "WINE32_RUNTIME=${WINE32_RUNTIME}")
  endif()
endif()

# add_wine_test(<name> COMMAND <cmd>... [SERIAL_PORTS] [TIMEOUT s] [NO_WIN32])
# SERIAL_PORTS: the test maps COM ports onto its own ptys; such tests of one prefix never
# run at once. The 32-bit twin gets the same command with paths into dist/win64 and the
# 64-bit tree turned into dist/win32 and the 32-bit tree. NO_WIN32: no twin.
function(add_wine_test name)
  cmake_parse_arguments(W "SERIAL_PORTS;NO_WIN32" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 900)
  endif()
  add_test(NAME ${name} COMMAND ${W_COMMAND})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${WINE_ENV}" FIXTURES_REQUIRED wine LABELS wine TIMEOUT ${W_TIMEOUT})
  # Tests of one prefix's ports run one after another: started first, that chain does not
  # hold up the end of a parallel run.
  if(W_SERIAL_PORTS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine_com_ports COST 1000)
  endif()
  if(WINE32_TESTS AND NOT W_NO_WIN32)
    set(command32)
    foreach(arg ${W_COMMAND})
      string(REPLACE "${DIST_ROOT}/win64" "${DIST_ROOT}/win32" arg "${arg}")
      string(REPLACE "${WIN64_BUILD_DIR}" "${WIN32_BUILD_DIR}" arg "${arg}")
      list(APPEND command32 "${arg}")
    endforeach()
    math(EXPR timeout32 "${W_TIMEOUT} * ${WINE32_TIMEOUT_FACTOR}")
    add_test(NAME ${name}_win32 COMMAND ${command32})
    set_tests_properties(${name}_win32 PROPERTIES
      ENVIRONMENT "${WINE32_ENV}" FIXTURES_REQUIRED wine32 LABELS wine32 TIMEOUT ${timeout32})
    if(W_SERIAL_PORTS)
      set_tests_properties(${name}_win32 PROPERTIES RESOURCE_LOCK wine32_com_ports COST 1000)
    endif()
  endif()
endfunction()
