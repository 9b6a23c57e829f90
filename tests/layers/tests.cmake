# The include rules of the layers (src/README.md), checked over the source tree.
if(NOT WIN32)
  add_test(NAME layers_include_rules
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/check_layers.sh ${CMAKE_SOURCE_DIR})
endif()
