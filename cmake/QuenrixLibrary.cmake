# quenrix_library(<name> [LINKS <targets...>] [TEST_LINKS <targets...>] [TEST_SUPPORT <libraries...>])
#
# Makes the library of the current folder from every .cpp below it (globbed, so a new file needs
# no CMake edit) and, when the folder holds tests (Name_test.cpp), one GoogleTest binary
# <name>_tests whose tests ctest knows as "<name>.Suite.Case".
#
# A sub-folder whose own CMakeLists.txt makes a library with quenrix_library is another library
# (Kelvor/app, Kelvor/machine …): its files belong to it, not to this one. A sub-folder whose
# CMakeLists.txt builds something else (host/candrivers builds the driver libraries) builds its
# own sources; its tests and test support belong to this library.
#
# The files in the library's testing/ folders (host/testing, host/file/testing …) are its test
# support, built once into the library <name>_testing: a static library where they hold .cpp
# files, an interface library where they are headers only. It links the library, GoogleTest and
# the test support of every library that <name> links, so a test program that links one test
# support library gets the test support of the layers below with it. The library's own test
# program links it, as does every test program above; TEST_SUPPORT names further libraries whose
# test support the tests use (their <library>_testing).
#
# A few test support files register themselves from static initialisers (or define what the
# sanitizer runtime looks up) and must be linked into every test program whole
# (QUENRIX_WHOLE_TEST_SUPPORT below); each is built once as the object library
# <name>_testing_<file name> (host_testing_LeakSuppressions …), which every test program of this
# library and the ones above links, and which a program outside the libraries may link alone.
set(QUENRIX_WHOLE_TEST_SUPPORT
    ${PROJECT_SOURCE_DIR}/host/testing/LeakSuppressions.cpp    # the leak checker's suppressions
    ${PROJECT_SOURCE_DIR}/host/testing/ProcessStateCheck.cpp   # fails a test that leaves state behind
    ${PROJECT_SOURCE_DIR}/SharedLib/testing/ProcessStateProbes.cpp   # the state SharedLib owns
    ${PROJECT_SOURCE_DIR}/settings/testing/ProcessStateProbes.cpp)   # puts the settings store's values back

# Each program's message catalogue lives in its own tree; the build names it to
# SharedLib/bus/MessageCatalogue.h in QM_MESSAGE_CATALOGUE_HEADER. The grade program's builds of the
# shared libraries define it as the grade program's list (and pass it on to every library and
# program that links them), their paving builds and the paving libraries as the paving list.
set(QUENRIX_KELVOR_CATALOGUE "QM_MESSAGE_CATALOGUE_HEADER=\"Kelvor/bus/KelvorMessageCatalogue.h\"")
set(QUENRIX_KAVREN_CATALOGUE "QM_MESSAGE_CATALOGUE_HEADER=\"Kavren/bus/KavrenMessageCatalogue.h\"")

# The libraries that declare receivers or publish and that the paving program uses. Only the
# sources that include the catalogue (through a receiver, a publisher or the bus) depend on a
# program's list; each such library lists them in per-program-sources.txt in its folder (paths
# from the folder, test support files too), and every other source is program-neutral by default:
#
# - <name>_common, an object library of the sources not listed, is compiled once with no catalogue
#   named. It links only the common parts of its LINKS (and host, the platform libraries), never a
#   program's build, so no definition reaches it: a source of it that includes the catalogue stops
#   at the catalogue's #error, which says to list it.
# - <name> (against the grade program's list) and <name>_kavren (against the paving list, linking
#   the paving builds of its LINKS where they exist) compile the listed sources each and archive
#   the common objects with them, so each is the whole library as before: the two parts may call
#   each other and every program links as it did.
# - Test support the same way: <name>_testing_common of the files not listed, archived into
#   <name>_testing and <name>_testing_kavren with the listed ones compiled for each program. A
#   whole-linked test support file (QUENRIX_WHOLE_TEST_SUPPORT) not listed is one object library
#   <name>_testing_<file name> for both programs' tests; a listed one is built twice as
#   <name>_testing_<file name> and <name>_testing_<file name>_kavren.
#
# tools/check-placement (ctest placement.Tree) fails when a listed file no longer includes the
# catalogue, so the lists hold only what must be compiled twice. host uses no bus and is built once.
set(QUENRIX_KAVREN_VARIANTS SharedLib settings devices NavigationEngineLib gnc ShellLib)

# The paving build's name of each library in the list: its <name>_kavren where one exists, the
# name as given otherwise (host, the Kavren_ libraries, imported targets).
function(quenrix_kavren_names out)
  set(mapped)
  foreach(library ${ARGN})
    if(TARGET ${library}_kavren)
      list(APPEND mapped ${library}_kavren)
    else()
      list(APPEND mapped ${library})
    endif()
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()

# The program-neutral part of each library in the list: its <name>_common where one exists, the
# name as given otherwise; stops where one of them names a program's catalogue.
function(quenrix_common_names out)
  set(mapped)
  foreach(library ${ARGN})
    if(TARGET ${library}_common)
      set(library ${library}_common)
    elseif(library IN_LIST QUENRIX_KAVREN_VARIANTS)
      message(FATAL_ERROR "${library} has no program-neutral part (${library}_common) yet")
    endif()
    if(TARGET ${library})
      get_target_property(definitions ${library} INTERFACE_COMPILE_DEFINITIONS)
      if(definitions MATCHES "QM_MESSAGE_CATALOGUE_HEADER")
        message(FATAL_ERROR "${library} is built for one program's message catalogue; what is "
                            "compiled once for both programs may link only program-neutral parts")
      endif()
    endif()
    list(APPEND mapped ${library})
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()

# The files of per-program-sources.txt in the current folder, as full paths, each one of the
# library's sources or test support files.
function(quenrix_per_program_sources out name candidates)
  set(placement ${CMAKE_CURRENT_SOURCE_DIR}/per-program-sources.txt)
  if(NOT EXISTS ${placement})
    message(FATAL_ERROR "quenrix_library(${name}): ${placement} is missing; it lists the sources "
                        "compiled once per program (cmake/QuenrixLibrary.cmake)")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${placement})
  file(STRINGS ${placement} lines)
  set(listed)
  foreach(line ${lines})
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    set(file ${CMAKE_CURRENT_SOURCE_DIR}/${line})
    if(NOT file IN_LIST candidates)
      message(FATAL_ERROR "${placement}: ${line} is not a source or test support file of ${name}")
    endif()
    list(APPEND listed ${file})
  endforeach()
  set(${out} ${listed} PARENT_SCOPE)
endfunction()

# Splits files into those that listed names (own) and the others (common).
function(quenrix_split_listed common_out own_out files listed)
  set(common ${files})
  set(own)
  foreach(file ${listed})
    if(file IN_LIST files)
      list(REMOVE_ITEM common ${file})
      list(APPEND own ${file})
    endif()
  endforeach()
  set(${common_out} ${common} PARENT_SCOPE)
  set(${own_out} ${own} PARENT_SCOPE)
endfunction()

# Libraries made in a folder that sets QUENRIX_CATALOGUE to "kavren" (Kavren/CMakeLists.txt) are
# the paving program's own: compiled against the paving list, their LINKS and TEST_SUPPORT named
# as usual and linked as the paving builds.
function(quenrix_library name)
  cmake_parse_arguments(Q "" "" "LINKS;TEST_LINKS;TEST_SUPPORT" ${ARGN})
  set(given_links ${Q_LINKS} ${Q_TEST_SUPPORT})
  set(for_kavren OFF)
  if(QUENRIX_CATALOGUE STREQUAL "kavren")
    set(for_kavren ON)
    quenrix_kavren_names(Q_LINKS ${Q_LINKS})
    quenrix_kavren_names(Q_TEST_LINKS ${Q_TEST_LINKS})
  endif()

  file(GLOB_RECURSE all_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested ${nested_lists})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${nested})
    file(STRINGS ${nested} makes_library REGEX "^[ \t]*quenrix_library\\(")
    get_filename_component(nested_folder ${nested} DIRECTORY)
    string(LENGTH "${nested_folder}/" prefix_length)
    foreach(file ${all_files})
      string(SUBSTRING "${file}" 0 ${prefix_length} file_prefix)
      if(NOT file_prefix STREQUAL "${nested_folder}/")
        continue()
      endif()
      if(makes_library OR (file MATCHES "\\.cpp$" AND NOT file MATCHES "(_test\\.cpp$)|(/testing/)"))
        list(REMOVE_ITEM all_files ${file})
      endif()
    endforeach()
  endforeach()

  set(all_sources ${all_files})
  list(FILTER all_sources INCLUDE REGEX "\\.cpp$")
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(_test\\.cpp$)|(/testing/)")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  set(support_files ${all_files})
  list(FILTER support_files INCLUDE REGEX "/testing/")
  list(FILTER support_files EXCLUDE REGEX "_test\\.cpp$")
  set(support ${support_files})
  list(FILTER support INCLUDE REGEX "\\.cpp$")
  set(whole_support)
  foreach(file ${support})
    if(file IN_LIST QUENRIX_WHOLE_TEST_SUPPORT)
      list(APPEND whole_support ${file})
    endif()
  endforeach()
  if(whole_support)
    list(REMOVE_ITEM support ${whole_support})
  endif()

  # A library built for both programs: the sources compiled for each (own_sources and
  # own_support_files) and the objects of its program-neutral part that each build archives.
  set(variant OFF)
  set(own_sources ${sources})
  set(own_support_files ${support})
  set(common_objects)
  set(common_support_objects)
  set(per_program)
  if(NOT for_kavren AND name IN_LIST QUENRIX_KAVREN_VARIANTS)
    set(variant ON)
    quenrix_per_program_sources(per_program ${name} "${sources};${support};${whole_support}")
    quenrix_split_listed(common_sources own_sources "${sources}" "${per_program}")
    quenrix_common_names(common_links ${Q_LINKS})
    if(common_sources)
      add_library(${name}_common OBJECT ${common_sources})
      target_include_directories(${name}_common PUBLIC ${PROJECT_SOURCE_DIR})
      target_link_libraries(${name}_common PUBLIC ${common_links})
      set(common_objects $<TARGET_OBJECTS:${name}_common>)
    else()
      add_library(${name}_common INTERFACE)
      target_include_directories(${name}_common INTERFACE ${PROJECT_SOURCE_DIR})
      target_link_libraries(${name}_common INTERFACE ${common_links})
    endif()
  endif()

  if(own_sources OR common_objects)
    add_library(${name} STATIC ${own_sources} ${common_objects})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${Q_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${Q_LINKS})
  endif()
  if(for_kavren)
    set(catalogue ${QUENRIX_KAVREN_CATALOGUE})
  elseif(variant)
    set(catalogue ${QUENRIX_KELVOR_CATALOGUE})
  else()
    set(catalogue)
  endif()
  if(catalogue AND (own_sources OR common_objects))
    target_compile_definitions(${name} PUBLIC ${catalogue})
  elseif(catalogue)
    target_compile_definitions(${name} INTERFACE ${catalogue})
  endif()

  # The paving build of a shared library, for the libraries in QUENRIX_KAVREN_VARIANTS.
  if(variant)
    quenrix_kavren_names(variant_links ${Q_LINKS})
    quenrix_kavren_names(variant_test_links ${Q_TEST_LINKS})
    if(own_sources OR common_objects)
      add_library(${name}_kavren STATIC ${own_sources} ${common_objects})
      target_include_directories(${name}_kavren PUBLIC ${PROJECT_SOURCE_DIR})
      target_link_libraries(${name}_kavren PUBLIC ${variant_links})
      target_compile_definitions(${name}_kavren PUBLIC ${QUENRIX_KAVREN_CATALOGUE})
    else()
      add_library(${name}_kavren INTERFACE)
      target_include_directories(${name}_kavren INTERFACE ${PROJECT_SOURCE_DIR})
      target_link_libraries(${name}_kavren INTERFACE ${variant_links})
      target_compile_definitions(${name}_kavren INTERFACE ${QUENRIX_KAVREN_CATALOGUE})
    endif()
  endif()

  # The test support of the libraries below that this library's tests may use.
  set(lower_support)
  foreach(library ${given_links})
    if(TARGET ${library}_testing)
      list(APPEND lower_support ${library}_testing)
    elseif(library IN_LIST Q_TEST_SUPPORT)
      message(FATAL_ERROR "quenrix_library(${name}): TEST_SUPPORT ${library} has no test support library")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES lower_support)
  if(for_kavren)
    quenrix_kavren_names(lower_support ${lower_support})
  endif()

  # The program-neutral part of the test support.
  if(variant AND support_files)
    quenrix_split_listed(common_support own_support_files "${support}" "${per_program}")
    quenrix_common_names(common_lower_support ${lower_support})
    quenrix_common_names(common_test_links ${Q_TEST_LINKS})
    if(common_support)
      add_library(${name}_testing_common OBJECT ${common_support})
      target_link_libraries(${name}_testing_common PUBLIC ${name}_common ${common_lower_support} GTest::gtest
                            GTest::gmock PRIVATE ${common_test_links})
      quenrix_test_support_definitions(${name}_testing_common)
      quenrix_precompile_test_headers(${name}_testing_common)
      set(common_support_objects $<TARGET_OBJECTS:${name}_testing_common>)
    else()
      add_library(${name}_testing_common INTERFACE)
      target_link_libraries(${name}_testing_common INTERFACE ${name}_common ${common_lower_support} GTest::gtest
                            GTest::gmock)
    endif()
  endif()

  if(own_support_files OR common_support_objects)
    add_library(${name}_testing STATIC ${own_support_files} ${common_support_objects})
    target_link_libraries(${name}_testing PUBLIC ${name} ${lower_support} GTest::gtest GTest::gmock
                          PRIVATE ${Q_TEST_LINKS})
    if(own_support_files)
      quenrix_test_support_definitions(${name}_testing)
      quenrix_precompile_test_headers(${name}_testing)
    endif()
  elseif(support_files)
    add_library(${name}_testing INTERFACE)
    target_link_libraries(${name}_testing INTERFACE ${name} ${lower_support} GTest::gtest GTest::gmock)
  endif()

  # The paving build of the test support: the files listed compiled against <name>_kavren and the
  # paving builds of the test support below, with the program-neutral objects.
  if(variant AND support_files)
    quenrix_kavren_names(variant_lower_support ${lower_support})
    if(own_support_files OR common_support_objects)
      add_library(${name}_testing_kavren STATIC ${own_support_files} ${common_support_objects})
      target_link_libraries(${name}_testing_kavren PUBLIC ${name}_kavren ${variant_lower_support} GTest::gtest
                            GTest::gmock PRIVATE ${variant_test_links})
      if(own_support_files)
        quenrix_test_support_definitions(${name}_testing_kavren)
        quenrix_precompile_test_headers(${name}_testing_kavren)
      endif()
    else()
      add_library(${name}_testing_kavren INTERFACE)
      target_link_libraries(${name}_testing_kavren INTERFACE ${name}_kavren ${variant_lower_support} GTest::gtest
                            GTest::gmock)
    endif()
  endif()

  foreach(file ${whole_support})
    get_filename_component(stem ${file} NAME_WE)
    if(variant AND NOT file IN_LIST per_program)
      # One build for both programs' tests, which link it with their program's test support.
      add_library(${name}_testing_${stem} OBJECT ${file})
      target_link_libraries(${name}_testing_${stem} PUBLIC ${name}_common GTest::gtest)
      if(TARGET ${name}_testing_common)
        target_link_libraries(${name}_testing_${stem} PUBLIC ${name}_testing_common)
      endif()
      quenrix_precompile_test_headers(${name}_testing_${stem})
      set(grade_whole ${name}_testing_${stem})
      set(paving_whole ${name}_testing_${stem})
      if(TARGET ${name}_testing)
        list(APPEND grade_whole ${name}_testing)
        list(APPEND paving_whole ${name}_testing_kavren)
      endif()
      set_property(GLOBAL APPEND PROPERTY QUENRIX_WHOLE_TEST_TARGETS ${grade_whole})
      set_property(GLOBAL APPEND PROPERTY QUENRIX_KAVREN_WHOLE_TEST_TARGETS ${paving_whole})
      continue()
    endif()
    add_library(${name}_testing_${stem} OBJECT ${file})
    target_link_libraries(${name}_testing_${stem} PUBLIC ${name} GTest::gtest)
    if(TARGET ${name}_testing)
      target_link_libraries(${name}_testing_${stem} PUBLIC ${name}_testing)  # what the file shares with it
    endif()
    quenrix_precompile_test_headers(${name}_testing_${stem})
    if(NOT for_kavren)
      set_property(GLOBAL APPEND PROPERTY QUENRIX_WHOLE_TEST_TARGETS ${name}_testing_${stem})
    endif()
    # The paving test programs link the same file: host's as it is, a paving build's own build.
    if(NOT variant)
      set_property(GLOBAL APPEND PROPERTY QUENRIX_KAVREN_WHOLE_TEST_TARGETS ${name}_testing_${stem})
    else()
      add_library(${name}_testing_${stem}_kavren OBJECT ${file})
      target_link_libraries(${name}_testing_${stem}_kavren PUBLIC ${name}_kavren GTest::gtest)
      if(TARGET ${name}_testing_kavren)
        target_link_libraries(${name}_testing_${stem}_kavren PUBLIC ${name}_testing_kavren)
      endif()
      quenrix_precompile_test_headers(${name}_testing_${stem}_kavren)
      set_property(GLOBAL APPEND PROPERTY QUENRIX_KAVREN_WHOLE_TEST_TARGETS ${name}_testing_${stem}_kavren)
    endif()
  endforeach()

  if(tests)
    # Every test program carries the leak-check suppressions of the host's process-long caches
    # and the check that fails a test which leaves process-wide state behind; the programs of
    # SharedLib and the libraries above it (each made after it, and linking it) also check the
    # state that SharedLib owns, and the programs of settings and above have the settings
    # store's values put back after each test. Object libraries reach only the programs that
    # link them directly, so each program names them.
    if(for_kavren)
      get_property(whole GLOBAL PROPERTY QUENRIX_KAVREN_WHOLE_TEST_TARGETS)
    else()
      get_property(whole GLOBAL PROPERTY QUENRIX_WHOLE_TEST_TARGETS)
    endif()
    set(own_support)
    if(TARGET ${name}_testing)
      set(own_support ${name}_testing)
    endif()
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${own_support} ${lower_support} ${whole} ${Q_TEST_LINKS}
                          GTest::gtest GTest::gmock GTest::gtest_main)
    # Labelled "program": the tests of a test program, which tools/test-whole runs whole as well
    # (ctest -LE program runs the tests that live outside the programs).
    gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 LABELS program)
    quenrix_precompile_test_headers(${name}_tests)
  endif()
endfunction()

# The folders test support finds its files in: the shared fixtures, and the CAN driver libraries
# that the adapter tests load by name (for the libraries made after host/candrivers, which builds
# them; the folder is cached, so it is asked for by the targets, the same in every configure).
function(quenrix_test_support_definitions target)
  target_compile_definitions(${target} PRIVATE QUENRIX_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata")
  if(TARGET vcand32 AND DEFINED QUENRIX_CAN_DRIVER_DIR)
    target_compile_definitions(${target} PRIVATE QUENRIX_CAN_DRIVER_DIR="${QUENRIX_CAN_DRIVER_DIR}")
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
