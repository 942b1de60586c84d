// Test data kept outside the repository, found through the CMake cache variable
// CUBESPHERE_SHARED_DIR (compiled in as SHARED_DIR, empty in a plain clone).
#pragma once

#include <gtest/gtest.h>

#include <string>

// The folder SUBDIR of the outside data; skips the calling test when there is none.
#define SHARED_DATA_OR_SKIP(var, subdir)                                                           \
    if (std::string(SHARED_DIR).empty())                                                           \
        GTEST_SKIP() << "needs " subdir "/ from outside the repository; set "                      \
                        "CUBESPHERE_SHARED_DIR to the folder that holds it";                       \
    const std::string var = std::string(SHARED_DIR) + "/" subdir
