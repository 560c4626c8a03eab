# Each subsystem folder is one static library made of the .cpp files it holds, so that adding a
# file never means editing a list. EXCLUDE names files of the folder that another target builds
# (the web module's sources).
function(kalimo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  list(APPEND srcs ${ARG_SOURCES})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test executable per folder of tests/, each test case registered with CTest.
function(kalimo_test_folder folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target kalimo_${folder}_tests)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE kalimo_test_support ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # gtest_discover_tests passes PROPERTIES through a command line that splits a list value, so an
  # ENVIRONMENT of several variables would keep only the first; running every test (and the
  # discovery) through env(1) sets them all. No test reaches the user's display or session bus: a
  # test that needs either starts its own and says so.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;KALIMO_TEST=1;HOME=${CMAKE_BINARY_DIR}/test-home;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-runtime;DISPLAY=;DBUS_SESSION_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/test-runtime/no-session-bus")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120)
endfunction()

# The libraries the web module (a shared object) takes its code from are built position
# independent. Their functions stay bindable at compile time, as in the executables.
function(kalimo_position_independent)
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endforeach()
endfunction()
