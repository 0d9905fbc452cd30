# The NTX index tests.
admitron_test(NAME test_ntx SOURCES ${CMAKE_CURRENT_LIST_DIR}/ntx_test.cpp LIBS admitron_platform_data)
