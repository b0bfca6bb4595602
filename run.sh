#!/usr/bin/env bash
# The main job: installs what is missing, builds the game host in release and runs it.
# With a display it opens a window; without one stage-game runs headless and prints where
# it wrote a PNG of the last frame.
# Extra arguments go to stage-game (for example --headless --frames 60 --screenshot out.png);
# relative paths in them are taken from the folder run.sh was started in.
# On a machine where it has built before, the build step only checks that nothing changed.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$root"
  ./scripts/install-deps
  ./scripts/configure build/release -DCMAKE_BUILD_TYPE=Release -DSTAGE_TESTS=OFF -DSTAGE_BENCH=OFF
) || { echo "run.sh: setting up the build failed (see the messages above)" >&2; exit 1; }
# The build's own output, compiler errors included, goes straight to the terminal.
if ! cmake --build "$root/build/release" --target stage-game; then
  echo "run.sh: stage-game did not build; the compiler's messages are above" >&2
  exit 1
fi
exec "$root/build/release/linux/stage-game" "$@"
