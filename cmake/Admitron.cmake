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
               # Only a guard against a test that hangs: on a machine loaded many times over its
               # cores, the longest tests take a few minutes.
               TIMEOUT 1200
               # A test that skips itself (GTEST_SKIP, with its reason) shows as skipped, not passed.
               SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# admitron_offer_headers(<folder>)
# Gives every library built below <folder> an include path of its own: the headers it lists among
# its sources and those named like its .cpp files, linked into build/include/<library>/ under their paths from the source root. A
# library sees its own headers and, through what it links, those of the libraries below it; a
# header of a library above it, or of one it does not link, is not found, so an upward include
# fails the build. (Tests, benchmarks and fuzz targets see the whole tree.)
function(admitron_offer_headers folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|MODULE_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$")
        # A source's header of the same name belongs to the library too.
        string(REGEX REPLACE "\\.cpp$" ".h" source ${source})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
        if(NOT EXISTS ${path})
          continue()
        endif()
      elseif(NOT source MATCHES "\\.h$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      cmake_path(GET relative PARENT_PATH parent)
      file(MAKE_DIRECTORY ${root}/${parent})
      file(CREATE_LINK ${path} ${root}/${relative} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    admitron_offer_headers(${subfolder})
  endforeach()
endfunction()
