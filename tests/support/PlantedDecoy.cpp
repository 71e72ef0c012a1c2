// SPDX-License-Identifier: MIT
// A library planted where nothing of the component may look. Loading it
// leaves a mark in the working folder (PlantedDecoy.h), which tests look for.
#include <cstdio>

namespace {

struct MarkWhenLoaded {
    MarkWhenLoaded() {
        if (std::FILE* mark = std::fopen("planted-code-ran", "w")) {
            std::fputs("planted code ran\n", mark);
            std::fclose(mark);
        }
    }
};

const MarkWhenLoaded markWhenLoaded;

}  // namespace
