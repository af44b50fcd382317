# quenrix_library(<name> [LINKS <targets...>] [TEST_LINKS <targets...>])
#
# Makes the library of the current folder from every .cpp below it (globbed, so a new file needs
# no CMake edit) and, when the folder holds tests (Name_test.cpp, plus helpers under testing/),
# one GoogleTest binary <name>_tests whose tests ctest knows as "<name>.Suite.Case".
function(quenrix_library name)
  cmake_parse_arguments(Q "" "" "LINKS;TEST_LINKS" ${ARGN})

  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(_test\\.cpp$)|(/testing/)")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "(_test\\.cpp$)|(/testing/)")

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Q_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_LINKS})
  endif()

  if(tests)
    # Every test program carries the leak-check suppressions of the host's process-long caches.
    if(NOT name STREQUAL "host")
      list(APPEND tests ${PROJECT_SOURCE_DIR}/host/testing/LeakSuppressions.cpp)
    endif()
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${Q_TEST_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
  endif()
endfunction()
