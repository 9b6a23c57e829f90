# The settings test programs take GoogleTest's own main.
if(NOT WIN32)
  file(GLOB _settings_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  foreach(_src ${_settings_tests})
    get_filename_component(_name ${_src} NAME_WE)
    if(TARGET settings_${_name})
      target_link_libraries(settings_${_name} PRIVATE GTest::gtest_main)
    endif()
  endforeach()
endif()

# Under Wine: the settings registry test shares the prefix's registry with the other runs
# that save settings, so it takes their lock, and it takes GoogleTest's own main.
if(WIN32 AND TARGET e2e_settings_registry_test)
  target_link_libraries(e2e_settings_registry_test PRIVATE gtest_main)
  set_tests_properties(e2e_settings_registry_test PROPERTIES RESOURCE_LOCK e2e_registry)
endif()
