// What the long-run checks share: the process's memory as they print it,
// and their `--name=number` options.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace bench {

inline double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The process's anonymous pages: every heap arena, the frame memory touched.
inline double anonymousMiB() {
    double kib = 0;
    if (FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::sscanf(line, "Anonymous: %lf kB", &kib) == 1) break;
        }
        std::fclose(f);
    }
    return kib / 1024;
}

// True when `arg` is `name=number`, the number in `value`.
inline bool option(const char* arg, const char* name, double* value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
    char* end = nullptr;
    *value = std::strtod(arg + n + 1, &end);
    return end != arg + n + 1 && *end == '\0';
}

// Every argument into the value of its name; false, said on the error
// output, at one that is none of them.
inline bool readOptions(int argc, char** argv, std::initializer_list<std::pair<const char*, double*>> named) {
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const auto& n : named) known = known || option(argv[i], n.first, n.second);
        if (!known) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return false;
        }
    }
    return true;
}

}  // namespace bench
