# Puts a Windows deliverable (driver DLL or console program) into DIST_DIR.
function(deliver target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${DIST_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${DIST_DIR}")
endfunction()

# Gives a deliverable a VERSIONINFO resource: the release's version (the VERSION file at the
# top of the tree), the product's name and a description of the file.
function(version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(VERSION_FILETYPE VFT_DLL)
    get_target_property(suffix ${target} SUFFIX)
    if(NOT suffix)
      set(suffix ".dll")
    endif()
  else()
    set(VERSION_FILETYPE VFT_APP)
    set(suffix ".exe")
  endif()
  set(VERSION_DESCRIPTION "${description}")
  set(VERSION_NAME ${target})
  set(VERSION_FILENAME ${target}${suffix})
  string(REPLACE "." "," VERSION_COMMAS "${PRODUCT_VERSION}.0")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
endfunction()
