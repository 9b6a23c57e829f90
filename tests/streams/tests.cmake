# The regression corpus: GPUDUMP streams made by generate_streams (from fixed seeds), each
# replayed by kestrine-host through the plugin and softglide; the hash of every presented
# frame, of every read-back and of VRAM at the end must equal the stream's .golden file,
# natively and under Wine. scripts/regen-goldens.sh makes the streams and goldens again.
set(_streams_e2e ${CMAKE_BINARY_DIR}/e2e)
if(WIN32)
  set(_streams_host kestrine-host.exe)
  set(_streams_plugin_args)
else()
  set(_streams_host $<TARGET_FILE:kestrine-host>)
  set(_streams_plugin_args --plugin $<TARGET_FILE:gpuKestrine>)
  # The generator still makes the committed streams byte for byte.
  add_executable(generate_streams ${CMAKE_CURRENT_LIST_DIR}/generate_streams.cpp
                 ${CMAKE_SOURCE_DIR}/host/gpudump.cpp)
  target_include_directories(generate_streams PRIVATE ${CMAKE_SOURCE_DIR}/host)
  add_test(NAME streams_generated
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_generated.sh $<TARGET_FILE:generate_streams>
                   ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/streams-generated)
endif()

file(GLOB _stream_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.gpudump)
foreach(stream ${_stream_files})
  get_filename_component(_name ${stream} NAME_WE)
  add_test(NAME stream_${_name}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/replay.sh ${stream} ${CMAKE_CURRENT_LIST_DIR}/${_name}.golden
                   ${_streams_e2e}/softglide ${_streams_host} ${_streams_plugin_args})
  if(WIN32)
    set_tests_properties(stream_${_name} PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK e2e_registry)
  else()
    set_tests_properties(stream_${_name} PROPERTIES ENVIRONMENT
      "LD_LIBRARY_PATH=${_streams_e2e}/softglide;KESTRINE_REGISTRY_FILE=${CMAKE_BINARY_DIR}/streams-registry/${_name}.reg")
  endif()
endforeach()
