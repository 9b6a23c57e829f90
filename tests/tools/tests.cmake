if(TARGET tools_system_report_test)
  # A plugin the report's plugin table loads for its version: the built plugin itself; and
  # the Glide 2 stand-in of the lifecycle tests for the missing-driver lines.
  add_dependencies(tools_system_report_test gpuKestrine host_glide2x_probe)
  target_compile_definitions(tools_system_report_test PRIVATE
                             KESTRINE_PLUGIN_PATH="$<TARGET_FILE:gpuKestrine>"
                             KESTRINE_GLIDE2_DIR="${CMAKE_CURRENT_BINARY_DIR}/glide2x_probe")
endif()

# Natively and under Wine (which opens the build tree's path as it stands).
if(TARGET tools_guide_test)
  add_dependencies(tools_guide_test user_guide)
  target_compile_definitions(tools_guide_test PRIVATE
                             KESTRINE_GUIDE_PATH="$<TARGET_FILE_DIR:gpuKestrine>/gpuKestrine.htm")
endif()
