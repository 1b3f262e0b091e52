# Sanitizer builds: 'address' is AddressSanitizer with UndefinedBehaviorSanitizer
# (every test runs under it); 'thread' is ThreadSanitizer for the threaded suites.
if(CRVN2_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CRVN2_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CRVN2_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CRVN2_SANITIZE must be '', 'address' or 'thread'")
endif()
