# Run at every build (cmake -P): writes OUTPUT, a header that names the commit the sources
# come from and whether the tree had changes, for the version resources. The file is only
# rewritten when that changes, so an unchanged tree relinks nothing.
#
#   -DSOURCE_DIR=<tree> -DOUTPUT=<header> [-DSOURCE_COMMIT=<40 hex digits>[-modified]]
#
# SOURCE_COMMIT stands in for git where the sources are not a git work tree.
if(SOURCE_COMMIT)
  string(REGEX MATCH "^[0-9a-f]+" commit "${SOURCE_COMMIT}")
  string(REGEX MATCH "-modified$" modified "${SOURCE_COMMIT}")
else()
  execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD
    OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(failed)
    set(commit "unknown")
  endif()
  # --no-optional-locks: the parallel builds of both trees must not fight over git's index.
  execute_process(COMMAND git -C "${SOURCE_DIR}" --no-optional-locks status --porcelain
    OUTPUT_VARIABLE modified RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    set(modified "")
  endif()
endif()

string(SUBSTRING "${commit}" 0 12 short)
if(modified)
  set(text "${short}, modified")
  set(full "${commit} with uncommitted changes")
else()
  set(text "${short}")
  set(full "${commit}")
endif()
set(content "// Written by cmake/SourceCommit.cmake at build time.
#define SOURCE_COMMIT_TEXT \"${text}\"
#define SOURCE_COMMIT_FULL \"${full}\"
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
