#!/usr/bin/env bash
# The tests: installs what is missing, builds the test tree with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exits non-zero on any failure.
# Extra arguments go to ctest (for example -L foundation or -R Scheduler).
# .ci/run runs this, then the same tests again in a plain Release tree (build/release-test).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
# Line tables (-g1) are all the sanitizers' reports need, and cost a fraction of full debug
# information to compile and link. The benchmarks build in the release test tree only.
# The areas' sources compile in unity batches (a cold build takes about half the time); each
# test file compiles on its own, with the precompiled test framework header, so this tree
# shows that every test file compiles alone (the Release tree CI builds shows it for the
# engine's files).
# The tree compiles with clang: about twice as fast as gcc here, and its undefined-behaviour
# checks include float-to-integer conversions out of range; the Release tree uses the
# default compiler, so both compilers see every file. A tree configured earlier with another
# compiler or other batching is made anew.
if [ -f build/test/CMakeCache.txt ] && { ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build/test/CMakeCache.txt ||
    ! grep -q '^STAGE_UNITY_TESTS:BOOL=OFF' build/test/CMakeCache.txt; }; then
  rm -rf build/test
fi
CC=clang CXX=clang++ ./scripts/configure build/test -DCMAKE_BUILD_TYPE=Debug -DSTAGE_SANITIZE=ON -DSTAGE_BENCH=OFF \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSTAGE_UNITY=ON -DSTAGE_UNITY_TESTS=OFF
cmake --build build/test
. scripts/test-env build/test
cd build/test
ctest --output-on-failure -j "$(nproc)" "$@"
