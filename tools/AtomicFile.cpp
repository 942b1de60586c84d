// Temporary file, stream, flush to disk, rename; any failure on the way removes the temporary
// file and leaves the target alone.
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

std::string describe(const std::string& what, const std::string& path)
{
    return "cannot " + what + " '" + path + "': " + std::strerror(errno);
}

// Claims a name beside the target that no other writer uses. The file gets the mode of any
// new file (0666 less the umask), which the rename then gives the target.
bool createTemporary(const std::string& path, std::string& tempPath, std::string& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate =
            path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            tempPath = candidate;
            return true;
        }
        if (errno != EEXIST) {
            error = describe("create", path);
            return false;
        }
    }
    error = "cannot create '" + path + "': no free temporary name beside it";
    return false;
}

// Without this a crash soon after the rename could leave an empty target on some file systems.
bool syncToDisk(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeTemporary(const std::string& tempPath, const std::string& path,
                    const std::function<bool(std::ostream&, std::string&)>& write,
                    std::string& error)
{
    std::ofstream stream(tempPath, std::ios::binary | std::ios::trunc);
    if (!stream) {
        error = describe("open", tempPath);
        return false;
    }
    if (!write(stream, error)) {
        return false;
    }
    stream.close();
    if (!stream) {
        error = describe("write", path);
        return false;
    }
    if (!syncToDisk(tempPath)) {
        error = describe("flush", path);
        return false;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const std::string& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error)
{
    std::string tempPath;
    if (!createTemporary(path, tempPath, error)) {
        return false;
    }
    bool written = writeTemporary(tempPath, path, write, error);
    if (written && std::rename(tempPath.c_str(), path.c_str()) != 0) {
        error = describe("replace", path);
        written = false;
    }
    if (!written) {
        std::remove(tempPath.c_str());
    }
    return written;
}
