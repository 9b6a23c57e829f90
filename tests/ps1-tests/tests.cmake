# The console's drawing tests rebuilt as streams (ps1-tests streams) and scored against the
# VRAM captured on a console (ps1-tests score); scripts/ps1-tests.sh runs both through
# kestrine-host. The captures are read from the shared test-data folder.
if(NOT WIN32)
  find_package(ZLIB REQUIRED)
  add_executable(ps1-tests ${CMAKE_CURRENT_LIST_DIR}/ps1_tests.cpp ${CMAKE_SOURCE_DIR}/host/gpudump.cpp)
  target_include_directories(ps1-tests PRIVATE ${CMAKE_SOURCE_DIR}/host)
  target_link_libraries(ps1-tests PRIVATE ZLIB::ZLIB)
endif()
