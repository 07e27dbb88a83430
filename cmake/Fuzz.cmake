# libFuzzer targets: only with clang. Everything native is built with coverage
# instrumentation so that the fuzzers see into the libraries they call.
include(CheckCXXCompilerFlag)
set(FUZZING OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND SANITIZE)
  # The coverage hooks of programs that are not fuzzers come from the sanitizer runtime.
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address)
  check_cxx_compiler_flag(-fsanitize=fuzzer-no-link HAVE_FUZZER_NO_LINK)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(HAVE_FUZZER_NO_LINK)
    set(FUZZING ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
set(FUZZ_SECONDS 30 CACHE STRING "How long each fuzz test runs")

# add_fuzz_test(<name> SOURCES <src>... LIBS <lib>... SEEDS <dir>)
# Builds <name> and registers a ctest that runs it for FUZZ_SECONDS from the seed corpus;
# new inputs go to a corpus folder in the build tree, never into the repository.
function(add_fuzz_test name)
  if(NOT FUZZING)
    return()
  endif()
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus")
  add_test(NAME ${name}
    COMMAND sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${FUZZ_SECONDS} -print_final_stats=0 '${work}' '${F_SEEDS}' 2>'${work}.log' || { tail -n 60 '${work}.log'; exit 1; }")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
