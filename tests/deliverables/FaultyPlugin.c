// A plug-in with each fault the deliverables check looks for: a library that is not on every
// system (zlib's shared object or DLL), a symbol version newer than the oldest systems' C library
// (arc4random, glibc 2.36; Linux only), an export beyond the five entry points, four of them
// missing, its symbol table and its debug sections (built with -g, linked unstripped).
#include <stdlib.h>
#include <zlib.h>

int XPluginStart(char* name, char* signature, char* description) {
    return zlibVersion()[0] != '\0';
}

unsigned korvidLeakedSymbol(void) {
#ifdef _WIN32
    return (unsigned)rand();
#else
    return arc4random();
#endif
}
