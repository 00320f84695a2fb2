# mirabus_add_tests(<name> [GUI] [THREADS] [DIR <folder>] [LIBS <libs...>] [ENV <VAR=value...>])
# Turns the *.cpp files of a folder (default: tests/ of the calling folder) into one GoogleTest
# executable registered as one CTest test. GUI tests carry the label "gui" and each runs on an X
# server of its own (cmake/with-xvfb.sh);
# THREADS marks tests that the ThreadSanitizer pass runs (label "threads").
# Each test starts with an empty registry of its own in the build folder (MIRABUS_REGISTRY and
# MIRABUS_REGISTRY_VOLATILE), so no test reads or writes the user's; ENV may name others.
set(MIRABUS_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(mirabus_add_tests name)
  if(NOT MIRABUS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;THREADS" "DIR" "LIBS;ENV;SOURCES" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  list(APPEND sources ${T_SOURCES})
  add_executable(${name} ${sources})
  mirabus_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    MIRABUS_SAMPLES_DIR="${MIRABUS_SAMPLES_DIR}"
    MIRABUS_TEST_DIR="${T_DIR}")
  set(registry ${CMAKE_CURRENT_BINARY_DIR}/${name}-registry)
  set(display)
  if(T_GUI)
    # Each window test has an X server of its own: on a shared one, tests that run side by side
    # take each other's focus and wait on each other's clipboard.
    set(display sh ${MIRABUS_SOURCE_ROOT}/cmake/with-xvfb.sh)
  endif()
  add_test(NAME ${name}
    COMMAND ${display} sh -c "rm -rf \"$1\" && exec \"$2\"" sh ${registry} $<TARGET_FILE:${name}>)
  set(labels unit)
  if(T_GUI)
    set(labels gui)
  endif()
  if(T_THREADS)
    list(APPEND labels threads)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600
    ENVIRONMENT "MIRABUS_REGISTRY=${registry}/hives;MIRABUS_REGISTRY_VOLATILE=${registry}/volatile")
  if(T_ENV)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${T_ENV})
  endif()
endfunction()
