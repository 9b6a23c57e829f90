# Test helpers. Natively GoogleTest comes from the system; in the cross build it is built
# from the Debian source package so that Win32 test programs can run under Wine.
if(WIN32)
  if(NOT TARGET gtest)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  set(KESTRINE_GTEST_LIBS gtest_main gtest gmock)
else()
  find_package(GTest REQUIRED)
  set(KESTRINE_GTEST_LIBS GTest::gtest_main GTest::gtest GTest::gmock)
endif()
include(GoogleTest)

# kestrine_add_gtest(<name> <sources...> [HEADLESS] [LIBS <libs...>])
# One test program linking the plugin core, the test support code and GoogleTest with its
# own main.
# Natively each test case is its own CTest test; under Wine the program is one test,
# because each Wine start costs about a second.
# HEADLESS (Win32 only): the core stands on the headless platform double (the POSIX backend
# built for Win32) instead of the Win32 backend, as it does natively.
function(kestrine_add_gtest name)
  cmake_parse_arguments(ARG "HEADLESS" "" "LIBS" ${ARGN})
  if(WIN32 AND ARG_HEADLESS)
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS}
                   $<FILTER:$<TARGET_OBJECTS:kestrine_core>,EXCLUDE,/platform/win32/>
                   $<TARGET_OBJECTS:kestrine_platform_headless>)
    add_dependencies(${name} kestrine_core kestrine_platform_headless)
    target_link_libraries(${name} PRIVATE kestrine_test_support_headless ${ARG_LIBS}
                          ${KESTRINE_GTEST_LIBS})
  else()
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE kestrine_core kestrine_test_support ${ARG_LIBS}
                          ${KESTRINE_GTEST_LIBS})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  if(WIN32)
    # setenv, unsetenv and mkdtemp, which the tests call and the Win32 runtime lacks.
    target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/posix_shim.h)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    if(ARG_HEADLESS)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "KESTRINE_REGISTRY_FILE=:memory:")
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "KESTRINE_REGISTRY_FILE=:memory:")
  endif()
endfunction()
