# A library named like a Glide 2 driver, in a folder of its own, for GPUtest's probe
# (libglide2x.so natively, glide2x.dll in the Win32 build).
set(_glide2_dir ${CMAKE_CURRENT_BINARY_DIR}/glide2x_probe)
add_library(host_glide2x_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/glide2x_probe.cpp)
set_target_properties(host_glide2x_probe PROPERTIES OUTPUT_NAME glide2x
                      LIBRARY_OUTPUT_DIRECTORY ${_glide2_dir} RUNTIME_OUTPUT_DIRECTORY ${_glide2_dir})
if(WIN32)
  set_target_properties(host_glide2x_probe PROPERTIES PREFIX "")
endif()
if(TARGET host_lifecycle_test)
  add_dependencies(host_lifecycle_test host_glide2x_probe)
  target_compile_definitions(host_lifecycle_test PRIVATE
                             KESTRINE_GLIDE2_DIR="${_glide2_dir}")
endif()

# The exports test loads the built plugin library itself.
if(TARGET host_exports_test)
  add_dependencies(host_exports_test gpuKestrine)
  target_compile_definitions(host_exports_test PRIVATE
                             KESTRINE_PLUGIN_PATH="$<TARGET_FILE:gpuKestrine>")
  target_link_libraries(host_exports_test PRIVATE ${CMAKE_DL_LIBS})
endif()
