# Puts a Windows deliverable (driver DLL or console program) into DIST_DIR.
function(deliver target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${DIST_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${DIST_DIR}")
endfunction()
