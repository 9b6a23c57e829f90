# kestrine-host's file formats are tested from its own sources; zlib, when present, is the
# independent decoder the PNG test checks against.
if(TARGET platform_host_files_test)
  target_sources(platform_host_files_test PRIVATE ${CMAKE_SOURCE_DIR}/host/gpudump.cpp
                 ${CMAKE_SOURCE_DIR}/host/png_writer.cpp ${CMAKE_SOURCE_DIR}/host/demo_stream.cpp
                 ${CMAKE_SOURCE_DIR}/host/bmp_reader.cpp)
  target_include_directories(platform_host_files_test PRIVATE ${CMAKE_SOURCE_DIR}/host)
  if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)  # libz.a into the program: no zlib1.dll to find under Wine
  endif()
  find_package(ZLIB)
  if(ZLIB_FOUND)
    target_link_libraries(platform_host_files_test PRIVATE ZLIB::ZLIB)
    target_compile_definitions(platform_host_files_test PRIVATE KESTRINE_HAVE_ZLIB=1)
  endif()
endif()
