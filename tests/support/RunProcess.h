// Runs a program to its end and collects its exit status and output, optionally with a limit
// on the size of the files it writes (to make writes fail part-way, as a full disk would).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace harness {

struct ProcessResult
{
    int status = -1; // exit status; -1 when the program could not run or died of a signal
    std::string out; // standard output
    std::string err; // standard error
};

struct ProcessLimits
{
    off_t maxFileSize = 0; // bytes per written file; 0 for no limit
};

// argv[0] is the path of the program; no shell is involved.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessLimits& limits = {});

} // namespace harness
