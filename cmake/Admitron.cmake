# Helpers shared by the units' CMakeLists.txt files.
include_guard(GLOBAL)

# admitron_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per area, registered with CTest test by test.
function(admitron_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    ADMITRON_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ADMITRON_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ADMITRON_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ADMITRON_TEST_MODE=1"
               TIMEOUT 300
               # A test that skips itself (GTEST_SKIP, with its reason) shows as skipped, not passed.
               SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()
