# quenrix_library(<name> [LINKS <targets...>] [TEST_LINKS <targets...>] [TEST_SUPPORT <libraries...>])
#
# Makes the library of the current folder from every .cpp below it (globbed, so a new file needs
# no CMake edit) and, when the folder holds tests (Name_test.cpp, plus helpers under testing/),
# one GoogleTest binary <name>_tests whose tests ctest knows as "<name>.Suite.Case".
#
# A sub-folder whose own CMakeLists.txt makes a library with quenrix_library is another library
# (Kelvor/app, Kelvor/machine …): its files belong to it, not to this one. A sub-folder whose
# CMakeLists.txt builds something else (host/candrivers builds the driver libraries) keeps its
# .cpp files, and its tests, in this library.
#
# The .cpp files directly in the folder's testing/ are its test support. TEST_SUPPORT names other
# libraries whose test support this library's tests use; their files are built into the test
# program too (each test program builds them itself, so its own definitions apply to them).
function(quenrix_library name)
  cmake_parse_arguments(Q "" "" "LINKS;TEST_LINKS;TEST_SUPPORT" ${ARGN})

  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested ${nested_lists})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${nested})
    file(STRINGS ${nested} makes_library REGEX "^[ \t]*quenrix_library\\(")
    if(NOT makes_library)
      continue()
    endif()
    get_filename_component(nested_folder ${nested} DIRECTORY)
    string(LENGTH "${nested_folder}/" prefix_length)
    foreach(source ${all_sources})
      string(SUBSTRING "${source}" 0 ${prefix_length} source_prefix)
      if(source_prefix STREQUAL "${nested_folder}/")
        list(REMOVE_ITEM all_sources ${source})
      endif()
    endforeach()
  endforeach()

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

  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp)
  list(FILTER support EXCLUDE REGEX "_test\\.cpp$")
  set_property(TARGET ${name} PROPERTY QUENRIX_TEST_SUPPORT "${support}")

  if(tests)
    # Every test program carries the leak-check suppressions of the host's process-long caches
    # and the check that fails a test which leaves process-wide state behind; the programs of
    # SharedLib and the libraries above it (each made after it, and linking it) also check the
    # state that SharedLib owns.
    list(APPEND tests ${PROJECT_SOURCE_DIR}/host/testing/LeakSuppressions.cpp
                      ${PROJECT_SOURCE_DIR}/host/testing/ProcessStateCheck.cpp)
    if(TARGET SharedLib)
      list(APPEND tests ${PROJECT_SOURCE_DIR}/SharedLib/testing/ProcessStateProbes.cpp)
    endif()
    foreach(library ${Q_TEST_SUPPORT})
      get_target_property(library_support ${library} QUENRIX_TEST_SUPPORT)
      list(APPEND tests ${library_support})
    endforeach()
    list(REMOVE_DUPLICATES tests)  # a library's own testing/ files are in its tests already
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${Q_TEST_SUPPORT} ${Q_TEST_LINKS} GTest::gtest GTest::gmock
                          GTest::gtest_main)
    gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300)
    quenrix_precompile_test_headers(${name}_tests)
  endif()
endfunction()

# GoogleTest's header costs every test file more to parse than most of the test itself: each test
# program compiles it once, as a precompiled header that all its files take in first. (Each
# program has its own, since the flags of the test programs differ and a precompiled header must
# be used with the flags it was made with.) The test files still include it themselves, so they
# build as they are where precompiled headers are turned off (CMAKE_DISABLE_PRECOMPILE_HEADERS).
#
# ccache caches these compilations only with the sloppiness its manual asks for precompiled
# headers, and with Clang only when the header carries no time stamp. The sloppiness is set for
# the test programs alone: the grade program's libraries print __DATE__ and __TIME__.
function(quenrix_precompile_test_headers target)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
  # GCC 12 keeps no #pragma GCC diagnostic of a header in its precompiled form. The standard
  # library turns three warnings off around its character copies that way, since they report
  # copies in std::string that cannot overrun; with the pragmas lost they are turned off here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    if(NOT DEFINED CACHE{QUENRIX_TEST_CCACHE_SLOPPINESS})
      # Keeps what the user's ccache configuration already allows.
      execute_process(COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} --get-config sloppiness
                      OUTPUT_VARIABLE configured OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      string(REPLACE " " "" configured "${configured}")
      string(REPLACE "," ";" configured "${configured}")
      set(sloppiness ${configured} pch_defines time_macros)
      list(REMOVE_ITEM sloppiness "")
      list(REMOVE_DUPLICATES sloppiness)
      list(JOIN sloppiness "," sloppiness)
      set(QUENRIX_TEST_CCACHE_SLOPPINESS ${sloppiness} CACHE INTERNAL "ccache sloppiness of the test programs")
    endif()
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
                 ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=${QUENRIX_TEST_CCACHE_SLOPPINESS}
                 ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endfunction()
