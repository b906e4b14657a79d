# GoogleTest under ctest. Every test carries one of the labels
#   unit         quick, self-contained
#   integration  real pipelines, generated streams, external tools
#   slow         long-running checks
include(GoogleTest)
find_package(GTest REQUIRED)

# Streams that tests decode are generated once per build tree by a ctest
# fixture, so nothing large is committed.
set(SOLVANTA_TEST_STREAMS_DIR ${CMAKE_BINARY_DIR}/test-streams)

# solvanta_add_test(NAME <target> SOURCES ... LIBS ... LABEL unit|integration|slow [STREAMS])
function(solvanta_add_test)
  cmake_parse_arguments(T "STREAMS" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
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
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

add_test(NAME make_test_streams
  COMMAND ${PROJECT_SOURCE_DIR}/tools/make-test-streams ${SOLVANTA_TEST_STREAMS_DIR})
set_tests_properties(make_test_streams PROPERTIES FIXTURES_SETUP test_streams LABELS "unit;integration")
