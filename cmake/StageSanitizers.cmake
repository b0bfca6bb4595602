# The test build runs everything under AddressSanitizer and UndefinedBehaviorSanitizer.
if(STAGE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(STAGE_ASAN=1)
endif()
