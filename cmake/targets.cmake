# pv_add_library(NAME SOURCES ... [LINKS ...]): a static library rooted at the
# repository, so includes read "platform/crdt/document.h".
function(pv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# pv_add_test(NAME SOURCES ... [LINKS ...]): one GoogleTest executable whose
# cases CTest lists one by one. Tests run from the repository root, so a
# relative PV_CORPUS_DIR is read from there too.
function(pv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# pv_add_subfolders(): adds every sub-folder of the current folder that has a
# CMakeLists.txt (tools, benchmarks and fuzz targets are one folder each).
function(pv_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# pv_add_fuzz_target(NAME SOURCE [SOURCES...] INSTRUMENT libs... LINKS libs...): a libFuzzer
# executable. The INSTRUMENT libraries are compiled with coverage so their
# branches guide the fuzzer; everything runs under ASan and UBSan.
function(pv_add_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "INSTRUMENT;LINKS" ${ARGN})
  set(sanitizers -fsanitize=address,undefined -fno-omit-frame-pointer)
  foreach(library IN LISTS ARG_INSTRUMENT)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link ${sanitizers})
  endforeach()
  add_executable(${name} ${source} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${sanitizers})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${sanitizers})
endfunction()
