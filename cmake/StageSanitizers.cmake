# The test build runs everything under AddressSanitizer and UndefinedBehaviorSanitizer.
if(STAGE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(STAGE_ASAN=1)
endif()

# The threaded suites' tree runs under ThreadSanitizer, which cannot share a program with
# AddressSanitizer. Every library of the project is instrumented; the system libraries are
# not (tests/tsan.supp names what they do that the checker cannot see through).
if(STAGE_SANITIZE_THREAD)
  if(STAGE_SANITIZE OR STAGE_FUZZ)
    message(FATAL_ERROR "STAGE_SANITIZE_THREAD cannot be combined with STAGE_SANITIZE or STAGE_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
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

# RapidJSON's parse stack starts as a null pointer, and its first push adds the item size
# to it before allocating: clang's pointer-overflow check stops there in every parse,
# whatever the input. That header's checks are left out for every file that includes it;
# the code that uses the parser keeps all of its own.
if((STAGE_SANITIZE OR STAGE_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/rapidjson-ubsan-ignore.txt)
endif()
