# Under Wine: the settings registry test shares the prefix's registry with the other runs
# that save settings, so it takes their lock.
if(WIN32 AND TARGET e2e_settings_registry_test)
  set_tests_properties(e2e_settings_registry_test PROPERTIES RESOURCE_LOCK e2e_registry)
endif()
