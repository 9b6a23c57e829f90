# The on-screen display's font: the 8 x 16 text-mode font of the IBM VGA (code page 437),
# taken at build time from Debian's console-data package and turned into a constant table
# of 4096 bytes (cmake/psf_font.cmake checks that the file is that font).
set(KESTRINE_VGA_FONT /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "The VGA 8x16 font as a PSF1 file (default8x16.psf.gz of Debian's console-data)")
if(NOT EXISTS "${KESTRINE_VGA_FONT}")
  message(FATAL_ERROR
    "The on-screen display's font ${KESTRINE_VGA_FONT} is missing. Install Debian's "
    "console-data package (scripts/install-deps.sh does), or point KESTRINE_VGA_FONT at a "
    "copy of default8x16.psf.gz.")
endif()
find_program(KESTRINE_GZIP gzip)
if(NOT KESTRINE_GZIP)
  message(FATAL_ERROR "gzip is needed to unpack the on-screen display's font ${KESTRINE_VGA_FONT}.")
endif()

set(_vga_font_cpp ${CMAKE_BINARY_DIR}/generated/vga_font.cpp)
add_custom_command(
  OUTPUT ${_vga_font_cpp}
  COMMAND ${CMAKE_COMMAND} -DFONT=${KESTRINE_VGA_FONT} -DGZIP=${KESTRINE_GZIP}
          -DOUT=${_vga_font_cpp} -P ${CMAKE_SOURCE_DIR}/cmake/psf_font.cmake
  DEPENDS ${KESTRINE_VGA_FONT} ${CMAKE_SOURCE_DIR}/cmake/psf_font.cmake
  COMMENT "Generating the on-screen display's font table from ${KESTRINE_VGA_FONT}"
  VERBATIM)
target_sources(kestrine_core PRIVATE ${_vga_font_cpp})
