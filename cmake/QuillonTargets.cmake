# quillon_add_library(AREA [WHOLE_ARCHIVE] [PRECOMPILE] SOURCES ... [DEPS ...])
#   One static library per top-level folder, aliased quillon::AREA, includes from the repository root.
#   WHOLE_ARCHIVE: every program or library that links quillon::AREA takes all of its objects, for
#   libraries whose classes register themselves from static initialisers (module classes, archive
#   classes), which an ordinary link would drop when nothing names them.
#   PRECOMPILE, for a library of many sources: with QUILLON_PRECOMPILED_LIBRARIES (the release and
#   sanitizer presets, which CI builds) its sources share one precompiled header of the standard
#   library, whose parsing is most of what a source of ours costs to compile. The dist and debug
#   presets keep it and the batches off, so that a source missing an include of its own still
#   fails somewhere.
function(quillon_add_library area)
  cmake_parse_arguments(ARG "WHOLE_ARCHIVE;PRECOMPILE" "" "SOURCES;DEPS" ${ARGN})
  add_library(quillon_${area} STATIC ${ARG_SOURCES})
  target_include_directories(quillon_${area} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(quillon_${area} PUBLIC ${ARG_DEPS} PRIVATE quillon_warnings)
  set_target_properties(quillon_${area} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(QUILLON_PRECOMPILED_LIBRARIES AND ARG_PRECOMPILE)
    target_precompile_headers(quillon_${area} PRIVATE ${QUILLON_LIBRARY_PRECOMPILED_HEADERS})
  endif()
  if(QUILLON_UNITY_LIBRARIES)
    # Every source batches with any other of its library: file-local names are distinct within
    # a library (a named inner namespace where a short name would repeat).
    set_target_properties(quillon_${area} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(ARG_WHOLE_ARCHIVE)
    add_library(quillon_${area}_whole INTERFACE)
    target_link_libraries(quillon_${area}_whole
      INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,quillon_${area}>")
    add_library(quillon::${area} ALIAS quillon_${area}_whole)
  else()
    add_library(quillon::${area} ALIAS quillon_${area})
  endif()
endfunction()

set(QUILLON_LIBRARY_PRECOMPILED_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)

# The fuzz targets' coverage instrumentation (asan preset) serves the libraries they read with; the
# tests' own code does without it, a sixth less to compile.
set(QUILLON_TEST_CODE_OPTIONS)
if(QUILLON_BUILD_FUZZ)
  set(QUILLON_TEST_CODE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

set(QUILLON_TEST_PRECOMPILED_HEADERS
  <gmock/gmock.h> <gtest/gtest.h>
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <filesystem> <functional> <map> <memory>
  <optional> <set> <span> <string> <string_view> <thread> <vector>)

# quillon_thread_test_sources(LIST): keeps in LIST the sources that name a ThreadTest or hold no
# test; an area without ThreadTests keeps them all (CI builds only the areas that have some).
function(quillon_thread_test_sources list)
  set(kept)
  set(found FALSE)
  foreach(source IN LISTS ${list})
    get_filename_component(file ${source} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    if(text MATCHES "ThreadTest")
      set(found TRUE)
      list(APPEND kept ${source})
    elseif(NOT text MATCHES "TEST(_F|_P)?\\(")
      list(APPEND kept ${source})
    endif()
  endforeach()
  if(found)
    set(${list} ${kept} PARENT_SCOPE)
  endif()
endfunction()

# quillon_add_test_precompiled(): the one precompiled header of the test framework and the standard
#   library that every test executable includes (these make up most of what a test source
#   compiles), made once: made for each executable, it cost under clang about as much CPU as a
#   batch of eight test sources. Its host compiles as the test executables do (position independent
#   executable code, -O1 in the optimised preset), as a header made otherwise would be refused.
function(quillon_add_test_precompiled)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/quillon_test_precompiled.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Hosts the tests' shared precompiled header.\n")
  add_library(quillon_test_precompiled OBJECT ${source})
  target_link_libraries(quillon_test_precompiled PRIVATE GTest::gmock quillon_warnings)
  set_target_properties(quillon_test_precompiled PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(quillon_test_precompiled
    PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} $<$<CONFIG:Release>:-O1> ${QUILLON_TEST_CODE_OPTIONS})
  target_precompile_headers(quillon_test_precompiled PRIVATE ${QUILLON_TEST_PRECOMPILED_HEADERS})
endfunction()

# quillon_add_test_area(AREA SOURCES ... [DEPS ...])
#   One test executable per area, registered with CTest under the label AREA. Its sources include
#   the tests' shared precompiled header (quillon_add_test_precompiled). With QUILLON_UNITY_TESTS
#   they also compile sixteen to a unit, which compiles an area two to three times faster (sixteen
#   take a fifth less CPU than two units of eight: each unit reads our own headers once); the
#   helpers of a test source then need names of their own (a namespace named after the source where they would clash, as the modules' tests,
#   which all name their pins kIn, kOut...).
#   CTest runs each test in a process of its own; with QUILLON_TEST_SHARDS (CI) it runs the area in
#   that many processes instead, each one shard of its tests: a test program of ours takes a tenth
#   of a second to start under the sanitizers, more than most of its tests take.
#   With QUILLON_THREAD_TESTS_ONLY (the tsan preset), the executable holds only the sources that
#   name a ThreadTest, and the fixtures (sources without tests): what that run needs.
function(quillon_add_test_area area)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target tests_${area})
  if(QUILLON_THREAD_TESTS_ONLY)
    quillon_thread_test_sources(ARG_SOURCES)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main quillon_warnings)
  # The test code itself builds at -O1, a third quicker than -O2; the libraries under test keep
  # their optimisation.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1> ${QUILLON_TEST_CODE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM quillon_test_precompiled)
  if(QUILLON_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  if(QUILLON_TEST_SHARDS GREATER 0)
    math(EXPR last "${QUILLON_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.shard${shard} COMMAND ${target})
      set_tests_properties(${target}.shard${shard} PROPERTIES LABELS ${area}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${QUILLON_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    include(GoogleTest)
    gtest_discover_tests(${target} PROPERTIES LABELS ${area} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# quillon_add_bench(NAME SOURCES ... [DEPS ...])
#   A Google Benchmark executable bench_NAME; the target bench_all builds every one.
function(quillon_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main quillon_warnings)
  set_property(GLOBAL APPEND PROPERTY QUILLON_BENCH_TARGETS bench_${name})
endfunction()

# quillon_add_fuzz_target(NAME SOURCES ... [DEPS ...])
#   A libFuzzer executable fuzz_NAME (asan preset, clang). The target fuzz_all builds every one and
#   their seeds (tests/fuzz: one program writes them all, each target's into corpus/NAME).
function(quillon_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} quillon_warnings)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY QUILLON_FUZZ_TARGETS fuzz_${name})
endfunction()

# quillon_add_vst2_plugin(NAME SOURCES ... [DEPS ...] [ENTRY_NAMES VSTPluginMain main])
#   A VST 2 plug-in library NAME.so, loaded with dlopen. It exports only the entry names (both by
#   default, see platform/vst2/PluginEntry.h); every other symbol stays hidden.
function(quillon_add_vst2_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENTRY_NAMES" ${ARGN})
  if(NOT ARG_ENTRY_NAMES)
    set(ARG_ENTRY_NAMES VSTPluginMain main)
  endif()
  list(JOIN ARG_ENTRY_NAMES "; " exported)
  set(export_list ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  file(WRITE ${export_list} "{\n  global: ${exported};\n  local: *;\n};\n")
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${export_list})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Libraries only the panel's code needs (fonts) stay out of a plug-in that does not draw.
  target_link_options(${name} PRIVATE -Wl,--version-script=${export_list} -Wl,--as-needed)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} quillon_warnings)
endfunction()

