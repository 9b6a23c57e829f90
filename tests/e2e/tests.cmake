# End-to-end runs of kestrine-host against the plugin library, in folders laid out as a
# user's emulator folder would be: without any Glide, with only a Glide 2 driver, and with
# softglide as the Glide 3 driver. Under Wine in the cross build (kestrine-host.exe and
# gpuKestrine.dll), natively with libgpuKestrine.so and libglide3x.so.
set(_e2e ${CMAKE_BINARY_DIR}/e2e)
set(_expect ${CMAKE_CURRENT_LIST_DIR}/expect.sh)

add_library(glide2x SHARED ${CMAKE_CURRENT_LIST_DIR}/glide2x_stand_in.cpp)
if(WIN32)
  set_target_properties(glide2x PROPERTIES PREFIX "" OUTPUT_NAME glide2x)
  set(_host kestrine-host.exe)
  set(_plugin_args)
else()
  set(_host $<TARGET_FILE:kestrine-host>)
  set(_plugin_args --plugin $<TARGET_FILE:gpuKestrine>)
endif()

if(WIN32)
  # Each folder holds the host and the plugin, as the emulator's folder does; the Glide
  # drivers are found there by the system's library search.
  add_custom_target(e2e_folders ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_e2e}/no-glide ${_e2e}/glide2 ${_e2e}/softglide
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gpuKestrine> $<TARGET_FILE:kestrine-host> ${_e2e}/no-glide
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gpuKestrine> $<TARGET_FILE:kestrine-host> $<TARGET_FILE:glide2x> ${_e2e}/glide2
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gpuKestrine> $<TARGET_FILE:kestrine-host> $<TARGET_FILE:glide3x> ${_e2e}/softglide
    DEPENDS gpuKestrine kestrine-host glide2x glide3x
    COMMENT "Laying out the end-to-end test folders")
else()
  # The plugin finds libglide3x.so (and libglide2x.so) on LD_LIBRARY_PATH.
  add_custom_target(e2e_folders ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_e2e}/no-glide ${_e2e}/glide2 ${_e2e}/softglide
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:glide2x> ${_e2e}/glide2/libglide2x.so
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:glide3x> ${_e2e}/softglide/libglide3x.so
    DEPENDS glide2x glide3x
    COMMENT "Laying out the end-to-end test folders")
endif()

# e2e_run(<name> <folder> <expect.sh options...> -- <host arguments...>)
function(e2e_run name folder)
  add_test(NAME e2e_${name}
           COMMAND ${_expect} ${_e2e}/${folder} ${ARGN})
  if(WIN32)
    set_tests_properties(e2e_${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  else()
    set_tests_properties(e2e_${name} PROPERTIES ENVIRONMENT
      "LD_LIBRARY_PATH=${_e2e}/${folder};KESTRINE_LIBRARY_PATH=${_e2e}/${folder};KESTRINE_REGISTRY_FILE=${_e2e}/${folder}/registry.reg")
  endif()
  # Runs with a Glide save the settings: one at a time, so the registry is not shared.
  if(folder STREQUAL "softglide")
    set_tests_properties(e2e_${name} PROPERTIES RESOURCE_LOCK e2e_registry)
  endif()
endfunction()

e2e_run(identify no-glide
  --line [=[PSEgetLibName: Zarvo's 3dfx/Glide\xB3 GPU]=]
  --line "PSEgetLibType: 2"
  --line "PSEgetLibVersion: 65823"
  --line [=[psepIdentify: 0 name="3dfx/Glide\xB3 GPU" author="Zarvo" type=2 version=2.31 about=set configure=set]=]
  -- ${_host} ${_plugin_args} --identify)

e2e_run(init_without_glide no-glide
  --line "GPUinit: -1" --line "GPUshutdown: 0"
  -- ${_host} ${_plugin_args} --init)

e2e_run(test_without_glide no-glide
  --line [=[box: title="Zarvo's Quick Check" icon=error text="A Glide\xB3 driver was not found\nA Glide\xB2 driver was also not found\nDo you really own a 3dfx card?!?!?!\nPlease read the supplied README file"]=]
  --line "GPUtest: -1"
  -- ${_host} ${_plugin_args} --test)

e2e_run(test_with_glide2_only glide2
  --line [=[box: title="Zarvo's Quick Check" icon=error text="A Glide\xB3 driver was not found\nA Glide\xB2 driver was found though\nYou probably need to update the drivers for your 3dfx card\nPlease read the supplied README file"]=]
  --line "GPUtest: -1"
  -- ${_host} ${_plugin_args} --test)

e2e_run(test_with_glide3 softglide
  --line [=[box: title="Zarvo's Quick Check" icon=information text="Everything seems okay\nGive it a try :)"]=]
  --line "GPUtest: 0"
  -- ${_host} ${_plugin_args} --test)

e2e_run(demo softglide
  --line "GPUinit: 0" --line "GPUopen: 0" --line "played " --line "vram.png (VRAM 1024x512"
  --line "vram.raw (VRAM, 1048576 bytes" --line "screen.png (softglide front buffer"
  --line "GPUclose: 0" --line "GPUshutdown: 0" --line "GPUsetframelimit: 0 (no frame limit)"
  -- ${_host} ${_plugin_args} --out .)

# With --real-time the host leaves the plugin's frame limiter on.
e2e_run(real_time softglide
  --line "GPUopen: 0" --line "played " --absent "GPUsetframelimit"
  -- ${_host} ${_plugin_args} --real-time --frames 2)

# The optional exports of newer hosts: the thumbnail is the front buffer, the shown picture
# is on screen, and the rest are called without harm.
e2e_run(optional_exports softglide
  --line "GPUgetScreenPic: 128x96, the front buffer in blue, green, red rows top down"
  --line "GPUshowScreenPic: the picture is over the top right"
  --line "GPUdisplayText, GPUcursor, GPUvisualVibration, GPUkeypressed, GPUsetfix: called"
  --line "GPUshutdown: 0"
  -- ${_host} ${_plugin_args} --extras)

e2e_run(freeze_round_trip softglide
  --line "GPUfreeze load: 1" --line "freeze round trip: VRAM restored byte for byte"
  -- ${_host} ${_plugin_args} --freeze-roundtrip)

e2e_run(freeze_round_trip_without_glide no-glide
  --line "GPUfreeze load: 1" --line "freeze round trip: VRAM restored byte for byte"
  -- ${_host} ${_plugin_args} --freeze-roundtrip)

# Every way of handing the GPU its words (data port, word by word, DMA slices, DMA chains),
# and a stream written to a GPUDUMP file and played back, leave the same VRAM.
add_test(NAME e2e_deliveries_agree
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/deliveries_agree.sh ${_e2e}/softglide ${_host} ${_plugin_args})
if(WIN32)
  set_tests_properties(e2e_deliveries_agree PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK e2e_registry)
else()
  set_tests_properties(e2e_deliveries_agree PROPERTIES RESOURCE_LOCK e2e_registry ENVIRONMENT
    "LD_LIBRARY_PATH=${_e2e}/softglide;KESTRINE_REGISTRY_FILE=${_e2e}/softglide/registry.reg")
endif()

# Keys on the host window change the presented frames from the retrace they came before:
# the menu line, the VRAM viewer held and let go; a key with no function changes nothing.
add_test(NAME e2e_hotkeys_picture
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/hotkeys_picture.sh ${_e2e}/softglide ${_host} ${_plugin_args})
if(WIN32)
  set_tests_properties(e2e_hotkeys_picture PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK e2e_registry)
else()
  set_tests_properties(e2e_hotkeys_picture PROPERTIES RESOURCE_LOCK e2e_registry ENVIRONMENT
    "LD_LIBRARY_PATH=${_e2e}/softglide;KESTRINE_REGISTRY_FILE=${_e2e}/softglide/registry.reg")
endif()

# GPU dumps recorded with KESTRINE_GPUDUMP replay to the VRAM of the run that recorded them.
add_test(NAME e2e_recording_replays
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/recording_replays.sh ${_e2e}/softglide ${_host} ${_plugin_args})
if(WIN32)
  set_tests_properties(e2e_recording_replays PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK e2e_registry)
else()
  set_tests_properties(e2e_recording_replays PROPERTIES RESOURCE_LOCK e2e_registry ENVIRONMENT
    "LD_LIBRARY_PATH=${_e2e}/softglide;KESTRINE_REGISTRY_FILE=${_e2e}/softglide/registry.reg")
endif()

# Settings saved by GPUshutdown are in the registry and are read again by the next GPUinit.
add_test(NAME e2e_settings_persist
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/settings_persist.sh ${_e2e}/softglide ${_host} ${_plugin_args})
if(WIN32)
  set_tests_properties(e2e_settings_persist PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK e2e_registry)
else()
  set_tests_properties(e2e_settings_persist PROPERTIES RESOURCE_LOCK e2e_registry ENVIRONMENT
    "LD_LIBRARY_PATH=${_e2e}/softglide;KESTRINE_REGISTRY_FILE=${_e2e}/softglide/persist.reg")
endif()

# Settings carried between the Linux plugin's REGEDIT4 file and a Windows registry with
# regedit, Wine's regedit standing in for Windows' own (only where Wine is installed).
if(NOT WIN32)
  find_program(KESTRINE_WINE wine)
  find_program(KESTRINE_XVFB_RUN xvfb-run)
  if(KESTRINE_WINE AND KESTRINE_XVFB_RUN)
    add_test(NAME e2e_regedit_interop
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/regedit_interop.sh ${_e2e}/softglide ${_host} ${_plugin_args})
    set_tests_properties(e2e_regedit_interop PROPERTIES ENVIRONMENT
      "LD_LIBRARY_PATH=${_e2e}/softglide;KESTRINE_LIBRARY_PATH=${_e2e}/softglide")
  endif()
endif()

# The Win32 platform backend's own test program takes GoogleTest's main.
if(WIN32 AND TARGET e2e_platform_win32_test)
  target_link_libraries(e2e_platform_win32_test PRIVATE gtest_main)
  target_sources(e2e_platform_win32_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/platform_dialog.rc)
  set_tests_properties(e2e_platform_win32_test PROPERTIES RESOURCE_LOCK e2e_registry)
endif()

# Snapshots into a SNAP folder nobody may write into: nothing is written, nothing is said.
if(WIN32 AND TARGET e2e_snapshot_win32_test)
  add_test(NAME e2e_snapshot_readonly
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/snapshot_readonly.sh $<TARGET_FILE:e2e_snapshot_win32_test>)
  set_tests_properties(e2e_snapshot_readonly PROPERTIES FIXTURES_REQUIRED wine_prefix)
endif()

# Tests that read what the plugin drew in a real window run alone: another program's window
# taking the keyboard focus makes the plugin release the card (and reopen it blank).
foreach(_t e2e_frame_window_test e2e_snapshot_win32_test)
  if(WIN32 AND TARGET ${_t})
    set_tests_properties(${_t} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()

# The dialogs' test program shows the dialogs from the built gpuKestrine.dll's resources.
if(WIN32 AND TARGET e2e_dialogs_win32_test)
  add_dependencies(e2e_dialogs_win32_test gpuKestrine)
  set_tests_properties(e2e_dialogs_win32_test PROPERTIES RESOURCE_LOCK e2e_registry)
endif()

# kestrine-host shows the plugin's dialogs from gpuKestrine.dll (its hook presses the
# default button).
if(WIN32)
  e2e_run(configure_dialog softglide
    --line [=[box: title="Configure Zarvo's 3dfx Glide\xB3 Renderer"]=] --line "GPUconfigure: 0"
    -- ${_host} --configure)
  e2e_run(about_dialog softglide
    --line [=[box: title="About GPU Plugin"]=] --line "GPUabout: done"
    -- ${_host} --about)
  # Dialogs take the keyboard focus from whatever window runs beside them.
  set_tests_properties(e2e_configure_dialog e2e_about_dialog PROPERTIES RUN_SERIAL TRUE)
  if(TARGET e2e_dialogs_win32_test)
    set_tests_properties(e2e_dialogs_win32_test PROPERTIES RUN_SERIAL TRUE)
  endif()
endif()

# kestrine-host's --snapshot: the plugin's SNAP\PSGLDnnn.bmp, read back and converted.
e2e_run(snapshot softglide
  --line "GPUmakeSnapshot before retrace" --line "(from SNAP" --line "PSGLD" --line ".bmp, 640x480)"
  -- ${_host} ${_plugin_args} --snapshot --out . --stream ${CMAKE_SOURCE_DIR}/tests/streams/interlaced.gpudump)
