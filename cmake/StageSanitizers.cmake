# The test build runs everything under AddressSanitizer and UndefinedBehaviorSanitizer.
if(STAGE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(STAGE_ASAN=1)
endif()

# Fuzz builds instrument the engine libraries too: coverage inside them guides the fuzzer,
# and their memory errors are caught where they happen. Undefined behaviour stops the run
# like a crash, so the fuzzer saves the input that caused it.
if(STAGE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_definitions(STAGE_ASAN=1)
endif()
