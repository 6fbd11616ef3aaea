# qm_library(NAME [DIRS dir...] [GLOB_EXCLUDE regex] DEPS target...)
# A static library made of every .cpp of the listed folders (the current one
# when none is given). New source files are picked up on the next build.
function(qm_library name)
  cmake_parse_arguments(A "" "EXCLUDE" "DIRS;DEPS;SOURCES" ${ARGN})
  set(dirs ${A_DIRS})
  if(NOT dirs AND NOT A_SOURCES)
    set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(srcs ${A_SOURCES})
  foreach(d IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# qm_gtest(NAME SOURCES file... LIBS target...)
# One GoogleTest executable; its tests are listed by CTest when they run.
function(qm_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qm_testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 900 ${A_PROPERTIES})
endfunction()

# qm_fuzz_target(NAME SOURCES file... LIBS target... CORPUS dir)
# The source defines LLVMFuzzerTestOneInput. Every build replays the kept
# corpus through it as a test; with QM_BUILD_FUZZERS (clang) it also builds
# the libFuzzer binary NAME.
function(qm_fuzz_target name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_replay ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/CorpusReplay.cpp)
  target_link_libraries(${name}_replay PRIVATE ${A_LIBS})
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name}_corpus COMMAND ${name}_replay ${A_CORPUS})
  set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 600)
  if(QM_BUILD_FUZZERS)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  endif()
endfunction()
