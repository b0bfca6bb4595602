// stage-game: the game host. For now it only says which engine it is.
#include "stage/Version.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::printf("%s\n", STAGE_VERSION_LINE);
    return 0;
}
