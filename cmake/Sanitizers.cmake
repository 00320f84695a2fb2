# MIRABUS_SANITIZER=address builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (and enables the libFuzzer targets under clang); MIRABUS_SANITIZER=thread with ThreadSanitizer.
set(MIRABUS_SANITIZER "" CACHE STRING "Sanitizer build: empty, address or thread")

if(MIRABUS_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MIRABUS_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT MIRABUS_SANITIZER STREQUAL "")
  message(FATAL_ERROR "MIRABUS_SANITIZER must be empty, address or thread")
endif()
