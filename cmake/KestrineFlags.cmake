# Compile and link flags shared by every product target.

if(WIN32)
  # 32-bit x86 with SSE maths so single-precision results do not depend on x87 spills.
  add_compile_options(-msse2 -mfpmath=sse)
  # The C++ runtime goes into each binary: the DLL must import system DLLs only.
  add_link_options(-static-libgcc -static-libstdc++ -static)
endif()

if(KESTRINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(KESTRINE_FUZZ)
  # Every object is instrumented for the fuzzer's coverage; the targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The product is built without exceptions and RTTI; tests may use both (GoogleTest does).
function(kestrine_product_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -Wall -Wextra
                         -Wno-unused-parameter)
  if(WIN32)
    target_compile_definitions(${target} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
endfunction()
