#pragma once

#include <cstdio>
#include <cstring>

// Whether the command line asks for the usage (--help or -h). The window programs answer it before
// they open anything, so it works without a display.
inline bool askedForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

inline int printHelp(const char* text)
{
    std::fputs(text, stdout);
    return 0;
}
