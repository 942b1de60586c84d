// Temporary file, stream, flush to disk, rename; any failure on the way removes the temporary
// file and leaves the target alone.
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string describe(const std::string& what, const std::string& path)
{
    return "cannot " + what + " '" + path + "': " + std::strerror(errno);
}

struct Target
{
    std::string path;
    std::optional<std::filesystem::perms> existingPermissions; // kept for the new contents
};

// A rename replaces whatever has the name, so an existing target must be a plain file: a
// device such as /dev/stdout or a directory is refused rather than replaced. A symbolic link
// is followed, so the link stays and the file it points to gets the new contents.
bool resolveTarget(const std::string& path, Target& target, std::string& error)
{
    std::error_code failure;
    std::filesystem::file_status status = std::filesystem::status(path, failure);
    if (!std::filesystem::exists(status)) {
        target.path = path;
        return true;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "cannot replace '" + path + "': not a regular file";
        return false;
    }
    target.path = std::filesystem::canonical(path, failure).string();
    if (failure) {
        error = "cannot resolve '" + path + "': " + failure.message();
        return false;
    }
    target.existingPermissions = status.permissions();
    return true;
}

// Claims a name beside the target that no other writer uses. The file gets the mode of the
// file it replaces, or else that of any new file (0666 less the umask).
bool createTemporary(const Target& target, std::string& tempPath, std::string& error)
{
    const std::string& path = target.path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate =
            path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (target.existingPermissions) {
                ::fchmod(fd, static_cast<mode_t>(*target.existingPermissions));
            }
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
    Target target;
    std::string tempPath;
    if (!resolveTarget(path, target, error) || !createTemporary(target, tempPath, error)) {
        return false;
    }
    bool written = writeTemporary(tempPath, path, write, error);
    if (written && std::rename(tempPath.c_str(), target.path.c_str()) != 0) {
        error = describe("replace", path);
        written = false;
    }
    if (!written) {
        std::remove(tempPath.c_str());
    }
    return written;
}
