# The test build runs everything under AddressSanitizer and UndefinedBehaviorSanitizer.
if(STAGE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(STAGE_ASAN=1)
endif()

# Fuzz builds instrument the engine libraries too: coverage inside them guides the fuzzer,
# and their memory errors are caught where they happen. Undefined behaviour stops the run
# like a crash, so the fuzzer saves the input that caused it. Every program of the tree
# (the host and the tools too) links the sanitizers' runtimes, which also answer the
# coverage hooks; the fuzz programs add the fuzzer's own.
if(STAGE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(STAGE_ASAN=1)
endif()
