# Sanitizer builds: 'address' is AddressSanitizer with UndefinedBehaviorSanitizer
# (every test runs under it); 'thread' is ThreadSanitizer for the threaded suites.
# CRVN2_LIBFUZZER: every object of the tree is compiled with libFuzzer's
# coverage counters and comparison hooks (-fsanitize=fuzzer-no-link) besides
# ASan and UBSan, so a fuzz target sees the branches of the libraries it
# calls, not only its own; the fuzz targets alone link libFuzzer's driver.
if(CRVN2_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CRVN2_LIBFUZZER needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14)")
  endif()
  if(NOT CRVN2_SANITIZE STREQUAL "" AND NOT CRVN2_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "CRVN2_LIBFUZZER builds with ASan and UBSan: CRVN2_SANITIZE must be '' or 'address'")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CRVN2_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CRVN2_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CRVN2_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CRVN2_SANITIZE must be '', 'address' or 'thread'")
endif()
