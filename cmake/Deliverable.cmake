# Puts a Windows deliverable (driver DLL or console program) into DIST_DIR.
function(deliver target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${DIST_DIR}"
    LIBRARY_OUTPUT_DIRECTORY "${DIST_DIR}")
endfunction()

# The commit the sources come from, worked out anew at every build (SOURCE_COMMIT stands in
# for git where the sources are not a work tree).
set(SOURCE_COMMIT "" CACHE STRING "Commit of the sources when they are not a git work tree: 40 hex digits, -modified appended for a tree with changes")
set(SOURCE_COMMIT_HEADER ${CMAKE_BINARY_DIR}/SourceCommit.h)
add_custom_target(source_commit
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${SOURCE_COMMIT_HEADER}
          -DSOURCE_COMMIT=${SOURCE_COMMIT} -P ${CMAKE_SOURCE_DIR}/cmake/SourceCommit.cmake
  BYPRODUCTS ${SOURCE_COMMIT_HEADER}
  COMMENT "Commit of the sources")

# Gives a deliverable a VERSIONINFO resource: the release's version (the VERSION file at the
# top of the tree), the commit it was built from, the product's name and a description of the
# file.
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
  # Which build it is, where a user reads it (Properties, Details): both builds carry one name.
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(VERSION_DESCRIPTION "${description}, ${bits}-bit")
  set(VERSION_NAME ${target})
  set(VERSION_FILENAME ${target}${suffix})
  string(REPLACE "." "," VERSION_COMMAS "${PRODUCT_VERSION}.0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reports no included files, so the header is named as a dependency.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${SOURCE_COMMIT_HEADER})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR})
  add_dependencies(${target} source_commit)
endfunction()
