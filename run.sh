#!/usr/bin/env bash
# The main job: installs what is missing, builds the game host in release and runs it.
# With a display it opens a window; without one stage-game runs headless and prints where
# it wrote a PNG of the last frame.
# Extra arguments go to stage-game (for example --headless --frames 60 --screenshot out.png);
# relative paths in them are taken from the folder run.sh was started in.
# `--game DIR` runs a game from its source folder (src/main.lua, res/, ...): its scripts are
# checked and enciphered with the build's key into build/release/games/ (only what changed
# since the last run), and stage-game runs that copy; the account platform's pictures come
# from the copy built beside stage-game unless the folder carries its own.
# Exit status: 2 when the game folder is missing or has no src/main.lua (or stage-game
# refuses its options); 1 when the build fails or a script does not pass the check (the
# file and line are printed, and the game does not start).
# On a machine where it has built before, the build step only checks that nothing changed.
# STAGE_RUN_TREE=DIR skips the set-up and the build and runs the programs of that tree,
# already built (the tests run the documented commands on their own tree this way).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

# A source folder given with --game is checked before anything is built.
args=("$@")
game_index=-1
for ((i = 0; i < ${#args[@]}; i++)); do
  if [ "${args[i]}" = "--game" ] && [ $((i + 1)) -lt ${#args[@]} ]; then
    game_index=$((i + 1))
  fi
done
if [ "$game_index" -ge 0 ]; then
  game="${args[game_index]}"
  if [ ! -d "$game" ]; then
    echo "run.sh: no game folder $game" >&2
    exit 2
  fi
  if [ ! -f "$game/src/main.lua" ]; then
    echo "run.sh: $game has no src/main.lua, where a game starts" >&2
    exit 2
  fi
fi

tree="${STAGE_RUN_TREE:-}"
if [ -z "$tree" ]; then
  tree="$root/build/release"
  (
    cd "$root"
    ./scripts/install-deps
    ./scripts/configure build/release -DCMAKE_BUILD_TYPE=Release -DSTAGE_TESTS=OFF -DSTAGE_BENCH=OFF
  ) || { echo "run.sh: setting up the build failed (see the messages above)" >&2; exit 1; }
  # The build's own output, compiler errors included, goes straight to the terminal.
  if ! cmake --build "$tree" --target stage-game stagecrypt; then
    echo "run.sh: stage-game did not build; the compiler's messages are above" >&2
    exit 1
  fi
fi

if [ "$game_index" -ge 0 ]; then
  # One packed copy per source folder, named after it and told apart by its full path.
  source_dir="$(cd "$game" && pwd -P)"
  packed="$tree/games/$(basename "$source_dir")-$(printf %s "$source_dir" | cksum | cut -d' ' -f1)"
  if ! "$tree/tools/stagecrypt/stagecrypt" --build-key --mirror "$source_dir" "$packed" >/dev/null; then
    echo "run.sh: $game was not packed (see above); the game was not started" >&2
    exit 1
  fi
  args[game_index]="$packed"
fi
exec "$tree/linux/stage-game" ${args[@]+"${args[@]}"}
