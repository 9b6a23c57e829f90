# The console's drawing tests rebuilt as streams (ps1-tests streams) and scored against the
# VRAM captured on a console (ps1-tests score); scripts/ps1-tests.sh runs both through
# kestrine-host. The captures are read from the shared test-data folder; without them the
# check is skipped.
if(NOT WIN32)
  find_package(ZLIB REQUIRED)
  add_executable(ps1-tests ${CMAKE_CURRENT_LIST_DIR}/ps1_tests.cpp ${CMAKE_SOURCE_DIR}/host/gpudump.cpp)
  target_include_directories(ps1-tests PRIVATE ${CMAKE_SOURCE_DIR}/host)
  target_link_libraries(ps1-tests PRIVATE ZLIB::ZLIB)
  add_test(NAME ps1_tests_against_console
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/ps1-tests.sh --check ${CMAKE_BINARY_DIR})
  set_tests_properties(ps1_tests_against_console PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                       ENVIRONMENT "KESTRINE_REGISTRY_FILE=:memory:")
endif()
