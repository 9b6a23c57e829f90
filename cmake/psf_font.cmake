# Turns a PSF1 font of 256 glyphs of 8 x 16 pixels into vgaFont[4096] (osd/vga_font.h).
#   cmake -DFONT=default8x16.psf.gz -DGZIP=/bin/gzip -DOUT=vga_font.cpp -P psf_font.cmake
# The font's Unicode table must put the code page 437 characters where that code page has
# them (checked on a sample over the whole range), so that text bytes index the glyphs.
if(NOT EXISTS "${FONT}")
  message(FATAL_ERROR "The on-screen display's font ${FONT} is missing: install Debian's console-data package.")
endif()
set(_raw "${OUT}.psf")
get_filename_component(_outDir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_outDir}")
execute_process(COMMAND "${GZIP}" -dc "${FONT}" OUTPUT_FILE "${_raw}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Cannot unpack the font ${FONT} (gzip: ${_rc}).")
endif()
file(READ "${_raw}" _hex HEX)
file(REMOVE "${_raw}")
string(LENGTH "${_hex}" _len)

# PSF1 header: magic 36 04, mode, bytes per glyph.
string(SUBSTRING "${_hex}" 0 8 _header)
if(_len LESS 8200 OR NOT _header MATCHES "^3604(0[0-7])10$")
  message(FATAL_ERROR "${FONT} is not a PSF1 font of 8 x 16 glyphs (header ${_header}).")
endif()
math(EXPR _mode "0x${CMAKE_MATCH_1}")
math(EXPR _bigFont "${_mode} & 1")
math(EXPR _hasTable "${_mode} & 2")
if(_bigFont OR NOT _hasTable)
  message(FATAL_ERROR "${FONT}: expected 256 glyphs with a Unicode table (mode ${_mode}).")
endif()
string(SUBSTRING "${_hex}" 8 8192 _glyphs)

# The Unicode table: per glyph, 16-bit little-endian code points ending with FFFF.
math(EXPR _tableStart "8 + 8192")
math(EXPR _tableEnd "${_len} - 4")
set(_glyph 0)
set(_points "")
foreach(_at RANGE ${_tableStart} ${_tableEnd} 4)
  string(SUBSTRING "${_hex}" ${_at} 4 _u)
  string(SUBSTRING "${_u}" 0 2 _lo)
  string(SUBSTRING "${_u}" 2 2 _hi)
  set(_cp "${_hi}${_lo}")
  if(_cp STREQUAL "ffff")
    set(_glyph_${_glyph} "${_points}")
    set(_points "")
    math(EXPR _glyph "${_glyph} + 1")
  else()
    list(APPEND _points "${_cp}")
  endif()
endforeach()

# Code page 437 anchors: glyph byte and the character it must show.
set(_anchors
  "01=263a" "03=2665" "0f=263c" "18=2191" "41=0041" "61=0061" "7e=007e" "7f=2302"
  "80=00c7" "81=00fc" "9b=00a2" "9c=00a3" "a8=00bf" "b0=2591" "b3=2502" "c4=2500"
  "c9=2554" "db=2588" "e0=03b1" "e1=00df" "e3=03c0" "f8=00b0" "fb=221a" "fe=25a0")
foreach(_a ${_anchors})
  string(SUBSTRING "${_a}" 0 2 _g)
  string(SUBSTRING "${_a}" 3 4 _want)
  math(EXPR _gi "0x${_g}")
  list(FIND _glyph_${_gi} "${_want}" _found)
  if(_found EQUAL -1)
    message(FATAL_ERROR "${FONT} is not in code page 437 order: glyph 0x${_g} is not U+${_want}.")
  endif()
endforeach()

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_glyphs}")
# 16 bytes (one glyph) per line (CMake's expressions have no counted repeats).
string(REPEAT "0x..," 16 _glyphPattern)
string(REGEX REPLACE "(${_glyphPattern})" "\\1\n  " _bytes "${_bytes}")
file(WRITE "${OUT}.tmp"
  "// Generated at build time by cmake/psf_font.cmake from\n"
  "// ${FONT}:\n"
  "// the 8 x 16 text-mode font of the IBM VGA, code page 437. Do not edit.\n"
  "#include \"osd/vga_font.h\"\n\n"
  "const uint8_t vgaFont[kVgaFontBytes] = {\n  ${_bytes}\n};\n")
file(RENAME "${OUT}.tmp" "${OUT}")
