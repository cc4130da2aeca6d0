include(GoogleTest)

# vexor_library(name [EXCLUDE files...] [DEPS ...] [PRIVATE_DEPS ...]): a static
# library of every .cpp in the calling folder (sub-folders excluded). Its
# include root holds only this folder, under its path below src/ (or the
# repository for server/): linking a library is what lets code include it, so
# an include across the layering fails to build.
function(vexor_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  add_library(${name} STATIC ${sources})
  vexor_include_root(${name} PUBLIC)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # Libraries carry coverage counters in the sanitizer build, so the fuzz
  # targets that link them get feedback from the code they exercise.
  if(VEXOR_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# vexor_include_root(target scope): gives target an include root in the build
# tree where the calling folder alone appears, as "engine/scene/..." for
# src/engine/scene or "server/game/..." for server/game.
function(vexor_include_root target scope)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "^src/" "" rel "${rel}")
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  get_filename_component(parent "${root}/${rel}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT EXISTS "${root}/${rel}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${rel}" SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# vexor_test(name SOURCES... DEPS ...): one GoogleTest binary registered with
# CTest case by case.
function(vexor_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # Shared test doubles live under tests/support/.
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # GoogleTest is the heaviest header every test file parses.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "VEXOR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# vexor_bench(name SOURCES... DEPS ...): a Google Benchmark program under
# bench/ named vexor-bench-<name>, run by ./vexor bench. Its main prints the
# goals of its figures (bench/goals/Goal.h) and exits 1 when one fell short.
function(vexor_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  # Built by ./vexor bench (target vexor-benches), not by every build.
  add_executable(vexor-bench-${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  if(NOT TARGET vexor-benches)
    add_custom_target(vexor-benches)
  endif()
  add_dependencies(vexor-benches vexor-bench-${name})
  set_target_properties(vexor-bench-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  target_link_libraries(vexor-bench-${name} PRIVATE ${ARG_DEPS} vexor_bench_main)
endfunction()

# vexor_fuzz(name SOURCE file DEPS ...): a libFuzzer target fuzz-<name>, built
# only with clang in the sanitizer build and run briefly by ./vexor fuzz.
function(vexor_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  if(NOT (VEXOR_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    return()
  endif()
  add_executable(fuzz-${name} ${ARG_SOURCE})
  set_target_properties(fuzz-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  target_compile_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
  # The same doubles the tests use (tests/support/).
  target_include_directories(fuzz-${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(fuzz-${name} PRIVATE ${ARG_DEPS})
endfunction()

# vexor_flatbuffers(target SCHEMAS...): compiles .fbs files to C++ headers in
# the build tree (include as "schema/<name>_generated.h") and, with BINARY
# JSON..., catalogue sources to .bin files.
function(vexor_flatbuffers target)
  cmake_parse_arguments(ARG "" "" "SCHEMAS" ${ARGN})
  set(out_dir "${CMAKE_BINARY_DIR}/generated/schema")
  set(headers)
  foreach(fbs ${ARG_SCHEMAS})
    get_filename_component(base "${fbs}" NAME_WE)
    set(header "${out_dir}/${base}_generated.h")
    add_custom_command(OUTPUT "${header}"
      COMMAND flatbuffers::flatc --cpp --scoped-enums --no-warnings -o "${out_dir}" "${fbs}"
      DEPENDS "${fbs}" flatbuffers::flatc
      COMMENT "flatc ${base}.fbs" VERBATIM)
    list(APPEND headers "${header}")
  endforeach()
  add_custom_target(${target}_gen DEPENDS ${headers})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_gen)
  target_include_directories(${target} SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${target} INTERFACE flatbuffers::flatbuffers)
endfunction()
