# Heavy, stable headers compiled once and reused by every target with the same
# flags: the standard library, TinyXML and the OGRE math and resource headers.
# Our own headers stay out, so a change to them rebuilds only their users.
set(ZKT_PCH_HEADERS
  <algorithm> <cmath> <cstdint> <map> <memory> <set> <sstream> <string> <utility> <vector>
  <tinyxml.h>
  <OgreAxisAlignedBox.h> <OgreColourValue.h> <OgreImage.h> <OgreLogManager.h> <OgreMath.h>
  <OgreMatrix4.h> <OgreQuaternion.h> <OgreRay.h> <OgreResourceGroupManager.h> <OgreString.h>
  <OgreStringConverter.h> <OgreTimer.h> <OgreVector.h>)

add_library(zkt_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/zkt_pch.cpp)
target_link_libraries(zkt_pch PRIVATE PkgConfig::OGRE PkgConfig::TINYXML Threads::Threads)
target_precompile_headers(zkt_pch PRIVATE ${ZKT_PCH_HEADERS})

# zkt_library(<name> FOLDERS folders... [EXCLUDE files or folders...] [DEPS libs...]):
# one static library per floor, built from every source below its folders but
# the excluded ones (paths from the project's root).
function(zkt_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCLUDE;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_FOLDERS)
    message(FATAL_ERROR "zkt_library(${name}): FOLDERS first, then EXCLUDE and DEPS; "
                        "not understood: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(sources)
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${PROJECT_SOURCE_DIR}/${excluded}")
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_precompile_headers(${name} REUSE_FROM zkt_pch)
  else()
    # A floor of headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zkt_tests(<folder> [DEPS libs...]): one GoogleTest executable for the
# tests below tests/<folder>, registered with CTest a few suites per entry.
function(zkt_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target ${folder}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} zkt_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${target} REUSE_FROM zkt_test_pch)
  zkt_test_entries(${target})
endfunction()

# Registers a test executable's tests with CTest once it is linked, a few whole
# suites per entry (see ZktTestGroups.cmake): each process pays the sanitizers'
# start-up and exit checks for many tests.
set(ZKT_TESTS_PER_ENTRY 40 CACHE STRING "Most tests run by one CTest entry (whole suites are kept together)")
function(zkt_test_entries target)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_entries.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>" -D "TEST_TARGET=${target}"
            -D "CTEST_FILE=${ctest_file}" -D "WORKING_DIR=${PROJECT_SOURCE_DIR}"
            -D "TESTS_PER_ENTRY=${ZKT_TESTS_PER_ENTRY}" -D TIMEOUT=600
            -P "${PROJECT_SOURCE_DIR}/cmake/ZktTestGroups.cmake"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${ctest_file}\")\n"
    "  include(\"${ctest_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The test executables' own precompiled header: the library one plus GoogleTest.
function(zkt_test_pch)
  add_library(zkt_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/zkt_pch.cpp)
  target_link_libraries(zkt_test_pch PRIVATE PkgConfig::OGRE PkgConfig::TINYXML Threads::Threads
                                             GTest::gtest GTest::gmock)
  target_precompile_headers(zkt_test_pch PRIVATE ${ZKT_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# zkt_engine(<name> LIBRARIES libs...): with link-time optimisation, the
# libraries (the whole engine of the server) optimised together once, into one
# object of machine code, as the static library <name>. A program that links
# <name> before anything else takes the whole engine from it and the
# libraries' own archives then add nothing to it: only the program's own few
# objects are left for its link to optimise. So the server and every benchmark
# run the same optimised code, and the benchmarks do not each repeat the
# whole-program pass.
function(zkt_engine name)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  set(object "${CMAKE_CURRENT_BINARY_DIR}/${name}.o")
  set(archives)
  foreach(library ${ARG_LIBRARIES})
    list(APPEND archives "$<TARGET_FILE:${library}>")
  endforeach()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  separate_arguments(flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  # A partial link compiles as for a shared library unless told otherwise,
  # where no global function may be inlined: the objects were compiled for
  # a position-independent executable, and so is this one. GCC 12 splitting
  # the engine into partitions stops with an internal error in lto1 (a
  # function body looked for in another partition), so it is compiled as
  # one: slower, on one core, but whole.
  add_custom_command(OUTPUT "${object}"
    COMMAND "${CMAKE_CXX_COMPILER}" ${flags} ${CMAKE_CXX_COMPILE_OPTIONS_IPO} ${CMAKE_CXX_COMPILE_OPTIONS_PIE}
            -flto-partition=one -r -nostdlib -flinker-output=nolto-rel -o "${object}"
            -Wl,--whole-archive ${archives} -Wl,--no-whole-archive
    DEPENDS ${ARG_LIBRARIES}
    COMMENT "Optimising the engine at link time"
    VERBATIM)
  add_library(${name} STATIC "${object}")
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name} INTERFACE ${ARG_LIBRARIES})
endfunction()
