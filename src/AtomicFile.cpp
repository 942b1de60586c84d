// Temporary file, stream, flush to disk, rename; any failure on the way removes the temporary
// files and leaves the targets alone.
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const TEMPORARY_MARK = ".tmp-";

std::string describe(const std::string& what, const std::string& path)
{
    return "cannot " + what + " '" + path + "': " + std::strerror(errno);
}

struct Target
{
    std::string path;
    std::optional<fs::perms> existingPermissions; // kept for the new contents
};

// A rename replaces whatever has the name, so an existing target must be a plain file: a
// device such as /dev/stdout or a directory is refused rather than replaced. A symbolic link
// is followed, so the link stays and the file it points to gets the new contents.
bool resolveTarget(const std::string& path, Target& target, std::string& error)
{
    std::error_code failure;
    fs::file_status status = fs::status(path, failure);
    if (!fs::exists(status)) {
        target.path = path;
        return true;
    }
    if (!fs::is_regular_file(status)) {
        error = "cannot replace '" + path + "': not a regular file";
        return false;
    }
    target.path = fs::canonical(path, failure).string();
    if (failure) {
        error = "cannot resolve '" + path + "': " + failure.message();
        return false;
    }
    target.existingPermissions = status.permissions();
    return true;
}

bool sameFile(int fd, const std::string& path)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// "<name>.tmp-<digits>-<digits>" and "<name>.tmp-<digits>-old<digits>", the names of
// temporary files and of kept old contents.
bool isTemporaryNameOf(const std::string& candidate, const std::string& targetName)
{
    const std::string prefix = targetName + TEMPORARY_MARK;
    if (candidate.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string rest = candidate.substr(prefix.size());
    const size_t dash = rest.find('-');
    auto allDigits = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !allDigits(rest.substr(0, dash))) {
        return false;
    }
    const std::string counter = rest.substr(dash + 1);
    return allDigits(counter.compare(0, 3, "old") == 0 ? counter.substr(3) : counter);
}

// Removes a temporary file when no writer holds its lock: its writer was killed.
void removeIfAbandoned(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

void removeAbandonedTemporaries(const std::string& targetPath)
{
    const fs::path target(targetPath);
    const fs::path directory = target.has_parent_path() ? target.parent_path() : ".";
    const std::string targetName = target.filename().string();
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, failure)) {
        if (isTemporaryNameOf(entry.path().filename().string(), targetName)) {
            removeIfAbandoned(entry.path().string());
        }
    }
}

// Claims a name beside the target that no other writer uses, and locks it so that no later
// run takes it for abandoned. The file gets the mode of the file it replaces, or else that of
// any new file (0666 less the umask).
bool createTemporary(const Target& target, const std::string& shownPath, std::string& tempPath,
                     int& lockFd, std::string& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate =
            target.path + TEMPORARY_MARK + std::to_string(getpid()) + "-" + std::to_string(attempt);
        int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = describe("create", shownPath);
            return false;
        }
        if (fd < 0) {
            continue;
        }
        // The lock marks the file as in use. Without locks on the file system no other run
        // can lock it either, so none removes it, and the write goes on. Between the open and
        // the lock another run may have taken the fresh file for an abandoned one and removed
        // it: then the name is no longer ours.
        ::flock(fd, LOCK_EX);
        if (!sameFile(fd, candidate)) {
            ::close(fd);
            continue;
        }
        if (target.existingPermissions) {
            ::fchmod(fd, static_cast<mode_t>(*target.existingPermissions));
        }
        tempPath = candidate;
        lockFd = fd;
        return true;
    }
    error = "cannot create '" + shownPath + "': no free temporary name beside it";
    return false;
}

bool writeTemporary(const std::string& tempPath, int lockFd, const std::string& shownPath,
                    const FileContentsWriter& write, std::string& error)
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
        error = describe("write", shownPath);
        return false;
    }
    // Without this a crash soon after the rename could leave an empty target on some file
    // systems.
    if (::fsync(lockFd) != 0) {
        error = describe("flush", shownPath);
        return false;
    }
    return true;
}

void release(int& lockFd)
{
    if (lockFd >= 0) {
        ::close(lockFd);
        lockFd = -1;
    }
}

} // namespace

AtomicFileSet::~AtomicFileSet()
{
    discard();
}

bool AtomicFileSet::stage(const std::string& path, const FileContentsWriter& write,
                          std::string& error)
{
    Target target;
    StagedFile file;
    file.shownPath = path;
    bool staged = !failed && resolveTarget(path, target, error);
    if (staged) {
        removeAbandonedTemporaries(target.path);
        file.targetPath = target.path;
        staged = createTemporary(target, path, file.temporaryPath, file.lockFd, error);
    }
    if (staged) {
        files.push_back(file);
        staged = writeTemporary(file.temporaryPath, file.lockFd, path, write, error);
    }
    if (!staged) {
        if (failed) {
            error = "cannot write '" + path + "': an earlier file of the set failed";
        }
        discard();
        failed = true;
    }
    return staged;
}

bool AtomicFileSet::commit(std::string& error)
{
    if (failed) {
        error = "cannot replace the files: a file of the set failed";
        return false;
    }
    // One rename is atomic by itself; a set keeps its old contents until all are replaced.
    if (files.size() > 1) {
        for (StagedFile& file : files) {
            keepOldContents(file);
        }
    }
    size_t renamed = 0;
    while (renamed < files.size() && std::rename(files[renamed].temporaryPath.c_str(),
                                                 files[renamed].targetPath.c_str()) == 0) {
        files[renamed++].temporaryPath.clear();
    }
    const bool committed = renamed == files.size();
    if (!committed) {
        error = describe("replace", files[renamed].shownPath);
        putBackOldContents(renamed, error);
        failed = true;
    }
    discard();
    return committed;
}

// A second name (a hard link) for the target's old contents, locked like a temporary file so
// that no other run takes it for abandoned. Where links are not supported the file goes
// without, and a failed commit cannot put it back.
void AtomicFileSet::keepOldContents(StagedFile& file)
{
    struct stat status
    {
    };
    file.targetExisted = ::lstat(file.targetPath.c_str(), &status) == 0;
    for (int attempt = 0; file.targetExisted && attempt < 100; ++attempt) {
        std::string candidate = file.targetPath + TEMPORARY_MARK + std::to_string(getpid()) +
                                "-old" + std::to_string(attempt);
        if (::link(file.targetPath.c_str(), candidate.c_str()) == 0) {
            file.oldContentsPath = candidate;
            file.oldContentsFd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
            if (file.oldContentsFd >= 0) {
                ::flock(file.oldContentsFd, LOCK_EX | LOCK_NB);
            }
            return;
        }
        if (errno != EEXIST) {
            return;
        }
    }
}

// Undoes the first `renamed` renames: old contents go back, targets that were new are
// removed. Names what could not be undone.
void AtomicFileSet::putBackOldContents(size_t renamed, std::string& error)
{
    for (size_t i = 0; i < renamed; ++i) {
        StagedFile& file = files[i];
        bool undone = false;
        if (!file.oldContentsPath.empty()) {
            undone = std::rename(file.oldContentsPath.c_str(), file.targetPath.c_str()) == 0;
            if (undone) {
                file.oldContentsPath.clear();
            }
        } else if (!file.targetExisted) {
            undone = ::unlink(file.targetPath.c_str()) == 0;
        }
        if (!undone) {
            error += "; '" + file.shownPath + "' stays replaced";
        }
    }
}

void AtomicFileSet::discard()
{
    for (StagedFile& file : files) {
        for (std::string* path : {&file.temporaryPath, &file.oldContentsPath}) {
            if (!path->empty()) {
                std::remove(path->c_str());
            }
        }
        release(file.lockFd);
        release(file.oldContentsFd);
    }
    files.clear();
}

bool writeFileAtomically(const std::string& path, const FileContentsWriter& write,
                         std::string& error)
{
    AtomicFileSet set;
    return set.stage(path, write, error) && set.commit(error);
}
