#!/usr/bin/env bash
# The main job: installs what is missing, builds the game host in release and runs it.
# With a display it opens a window; without one stage-game runs headless and prints where
# it wrote a PNG of the last frame.
# Extra arguments go to stage-game (for example --headless --frames 60 --screenshot out.png);
# relative paths in them are taken from the folder run.sh was started in.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  ./scripts/install-deps
  ./scripts/configure build/release -DCMAKE_BUILD_TYPE=Release -DSTAGE_TESTS=OFF -DSTAGE_BENCH=OFF
  cmake --build build/release --target stage-game
)
exec "$root/build/release/linux/stage-game" "$@"
