# GoogleTest under ctest. Every test carries one of the labels
#   unit         quick, self-contained
#   integration  real pipelines, generated streams, external tools
#   slow         long-running checks
include(GoogleTest)
find_package(GTest REQUIRED)

# Streams that tests decode are generated once per build tree by a ctest
# fixture, so nothing large is committed. Tests that need them are
# integration tests; ctest runs the fixture before them whatever the label.
set(SOLVANTA_TEST_STREAMS_DIR ${CMAKE_BINARY_DIR}/test-streams)

# solvanta_add_test(NAME <target> SOURCES ... LIBS ... LABEL unit|integration|slow [STREAMS]
#                   [FIXTURE <fixture>] [TIMEOUT <seconds>])
# FIXTURE names another ctest fixture the tests need instead of the generated
# streams, such as streams made by a different tool. TIMEOUT ends each test
# that runs longer (a pipeline that deadlocks fails instead of holding the run).
function(solvanta_add_test)
  cmake_parse_arguments(T "STREAMS" "NAME;LABEL;FIXTURE;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(T_STREAMS AND T_FIXTURE)
    message(FATAL_ERROR "${T_NAME}: STREAMS and FIXTURE cannot be combined")
  endif()
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main project_warnings)
  target_compile_definitions(${T_NAME} PRIVATE
    SOLVANTA_TEST_STREAMS_DIR="${SOLVANTA_TEST_STREAMS_DIR}"
    SOLVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(props LABELS ${T_LABEL})
  if(T_STREAMS)
    list(APPEND props FIXTURES_REQUIRED test_streams)
  elseif(T_FIXTURE)
    list(APPEND props FIXTURES_REQUIRED ${T_FIXTURE})
  endif()
  if(T_TIMEOUT)
    list(APPEND props TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# A test that is one command rather than a GoogleTest program (fuzz-target
# replays, scripted end-to-end checks), with the same labels and fixture.
# solvanta_add_command_test(NAME <test> COMMAND ... LABEL unit|integration|slow [STREAMS])
function(solvanta_add_command_test)
  cmake_parse_arguments(T "STREAMS" "NAME;LABEL" "COMMAND" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL})
  if(T_STREAMS)
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED test_streams)
  endif()
endfunction()

add_test(NAME make_test_streams
  COMMAND ${PROJECT_SOURCE_DIR}/tools/make-test-streams ${SOLVANTA_TEST_STREAMS_DIR})
set_tests_properties(make_test_streams PROPERTIES FIXTURES_SETUP test_streams LABELS integration)
