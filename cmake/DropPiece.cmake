# Helpers shared by every CMakeLists.txt of the project.
include(GoogleTest)

# Precompiled headers. The standard library, nlohmann-json and, in tests, GoogleTest and GoogleMock
# take several seconds to parse in every file, more than most files' own code, so each set is
# compiled once per build folder (in the targets dp_pch_lib and dp_pch_test) and reused by every
# library and test (DP_PCH, on by default). A file still includes what it uses: the
# headers compile without the precompiled set (configure with -DDP_PCH=OFF to check).
set(DP_PCH_LIB_HEADERS <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <string_view> <thread> <unordered_map> <utility> <vector> <nlohmann/json.hpp>)
function(dp_pch_anchors)
  if(NOT DP_PCH)
    return()
  endif()
  # A library's code is position-independent (-fPIC), a test program's is not (-fPIE), and a
  # precompiled header serves only code built the same way: one anchor of each kind.
  set(anchor ${CMAKE_BINARY_DIR}/dp_pch_anchor.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// The precompiled headers' own translation unit.\nint main() { return 0; }\n")
  add_library(dp_pch_lib STATIC ${anchor})
  target_precompile_headers(dp_pch_lib PRIVATE ${DP_PCH_LIB_HEADERS})
  if(GTest_FOUND)
    add_executable(dp_pch_test EXCLUDE_FROM_ALL ${anchor})
    target_link_libraries(dp_pch_test PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(dp_pch_test PRIVATE ${DP_PCH_LIB_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
    # Compiled as the tests that reuse it are.
    dp_test_optimization(dp_pch_test)
  endif()
endfunction()

# dp_test_optimization(target): a test program's own files take DP_TEST_OPTIMIZATION when it is set
# (it comes after the build type's flag, so it wins).
function(dp_test_optimization target)
  if(DP_TEST_OPTIMIZATION)
    target_compile_options(${target} PRIVATE ${DP_TEST_OPTIMIZATION})
  endif()
endfunction()

# dp_use_pch(target lib|test [LIBS lib...]): `target` compiles with that precompiled set, unless it
# links a pkg-config library or one marked with dp_no_pch_for_users: their users compile with
# feature macros of their own (SDL's -D_REENTRANT...), which a shared precompiled header cannot serve.
function(dp_use_pch target kind)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  get_property(marked GLOBAL PROPERTY DP_NO_PCH_LIBS)
  foreach(lib ${A_LIBS})
    if(lib IN_LIST marked OR lib MATCHES "^PkgConfig::")
      return()
    endif()
  endforeach()
  if(DP_PCH AND TARGET dp_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM dp_pch_${kind})
  endif()
endfunction()

# dp_no_pch_for_users(lib): targets that link `lib` (directly) do without the precompiled set.
function(dp_no_pch_for_users lib)
  set_property(GLOBAL APPEND PROPERTY DP_NO_PCH_LIBS ${lib})
endfunction()

# Adds each listed folder that has a CMakeLists.txt (folders appear as they are written).
function(dp_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# dp_library(name DIRS dir... [GLOBS pattern...] [EXCLUDE regex] [LIBS lib...] [PRIVATE_LIBS lib...]
#            [NO_PCH]):
# a static library of every .cpp in the given folders (and matching the patterns), with the
# project root on the include path. LIBS are part of its interface (its headers use them);
# PRIVATE_LIBS are its implementation (SDL, curl, SQLite, GL...): users of the library link them
# but do not get their include paths. scripts/check-layering checks the include lines themselves.
# NO_PCH: a library whose private libraries define feature macros (SDL's -D_DEFAULT_SOURCE...)
# cannot take the shared precompiled headers.
function(dp_library name)
  cmake_parse_arguments(A "NO_PCH" "EXCLUDE" "DIRS;GLOBS;LIBS;PRIVATE_LIBS" ${ARGN})
  set(srcs "")
  foreach(dir ${A_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()
  foreach(pattern ${A_GLOBS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND srcs ${found})
  endforeach()
  if(A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    if(NOT A_NO_PCH)
      dp_use_pch(${name} lib)
    endif()
    if(A_PRIVATE_LIBS)
      target_link_libraries(${name} PRIVATE ${A_PRIVATE_LIBS})
    endif()
  endif()
endfunction()

# While several people work in one tree, a test or benchmark whose sources are not all written yet
# is skipped with a warning in a plain configure; the presets (and so CI) set DP_STRICT and fail.
function(dp_sources_ready out)
  set(ready TRUE)
  foreach(src ${ARGN})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      set(ready FALSE)
    endif()
  endforeach()
  if(NOT ready AND NOT DP_STRICT)
    message(WARNING "${CMAKE_CURRENT_SOURCE_DIR}: skipped, some sources are missing")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# dp_gtest(name SOURCES file... LIBS lib...): a GoogleTest executable in bin/, its cases
# registered with ctest one by one.
function(dp_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  dp_sources_ready(ready ${A_SOURCES})
  if(NOT ready)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  dp_test_optimization(${name})
  dp_use_pch(${name} test LIBS ${A_LIBS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "DP_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every child folder that has a CMakeLists.txt.
function(dp_add_child_directories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# dp_benchmark(name SOURCES file... LIBS lib...): a Google Benchmark executable in bin/ (not a test).
function(dp_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  dp_sources_ready(ready ${A_SOURCES})
  if(NOT ready)
    return()
  endif()
  # The debug build proves benchmarks compile; the sanitizer build has no use for them.
  if(DP_SANITIZE)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# dp_program_path(out target): the path by which a test starts a program of this build, for
# tests that run the game or the server as a child process: the program itself, or in a cross
# build a script in emulated/ that runs it in the emulator.
function(dp_program_path out target)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(${out} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(script ${CMAKE_BINARY_DIR}/emulated/${target})
  # One script per program, however many tests ask for it.
  get_property(generated GLOBAL PROPERTY dp_emulated_${target})
  if(generated)
    set(${out} ${script} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY dp_emulated_${target} TRUE)
  set(words "")
  foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
    string(APPEND words "'${word}' ")
  endforeach()
  file(GENERATE OUTPUT ${script} CONTENT "#!/bin/sh\nexec ${words}\"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                        WORLD_EXECUTE)
  set(${out} ${script} PARENT_SCOPE)
endfunction()
