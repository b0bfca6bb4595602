/* A native Lua module that marks its loading: the constructor runs as soon as the
 * library is loaded, before any of its functions is looked up, and creates the file
 * "plainmod.loaded" in the working folder. A host that never loads it leaves no mark. */
#include <stdio.h>

__attribute__((constructor)) static void markLoading(void) {
    FILE* mark = fopen("plainmod.loaded", "w");
    if (mark) {
        fputs("loaded\n", mark);
        fclose(mark);
    }
}

/* The module's open function, as Lua's C searcher would call it. */
int luaopen_plainmod(void* L) {
    (void)L;
    return 0;
}
