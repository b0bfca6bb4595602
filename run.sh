#!/usr/bin/env bash
# The main job: installs what is missing, builds the game host in release and runs it.
# Extra arguments go to stage-game (for example --headless --frames 60 --screenshot out.png).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
./scripts/configure build/release -DCMAKE_BUILD_TYPE=Release -DSTAGE_TESTS=OFF -DSTAGE_BENCH=OFF
cmake --build build/release --target stage-game
exec ./build/release/linux/stage-game "$@"
