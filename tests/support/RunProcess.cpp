// fork and exec with both output streams read through pipes until the program closes them.
#include "RunProcess.h"

#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

namespace {

// Runs in the forked child and never returns: execv replaces the process image, or _exit ends it.
[[noreturn]] void execChild(const std::vector<std::string>& argv, const ProcessLimits& limits,
                            int outFd, int errFd)
{
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    // Both the limit and the ignored signal survive execv, so they apply to the program and leave
    // the test process unchanged.
    if (limits.maxFileSize > 0) {
        rlimit limit{rlim_t(limits.maxFileSize), rlim_t(limits.maxFileSize)};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Past the limit write() then fails with EFBIG instead of killing the program.
        signal(SIGXFSZ, SIG_IGN);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Unlike exit, _exit doesn't flush stdio buffers or run exit handlers copied from the parent.
    // The caller sees status 127.
    _exit(127);
}

// Polls both pipes together, since a program blocked on one full pipe would never close the other.
void readUntilClosed(int outFd, int errFd, ProcessResult& result)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* targets[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A closed, drained pipe may report POLLHUP without POLLIN; the read then returns 0
            // and retires that stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) {
                continue;
            }
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, size_t(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other stream keeps its index.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessLimits& limits)
{
    ProcessResult result;
    int outPipe[2], errPipe[2];
    if (argv.empty() || pipe(outPipe) != 0) {
        return result;
    }
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        execChild(argv, limits, outPipe[1], errPipe[1]);
    }
    // The parent's write ends must go, or the pipes would never reach end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    readUntilClosed(outPipe[0], errPipe[0], result);
    int status = 0;
    // Waiting comes after draining, so the child can't hang on a full pipe. If fork failed, status
    // stays -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    return result;
}

} // namespace harness
