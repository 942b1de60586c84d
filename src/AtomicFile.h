// Writes files so that each appears whole or not at all, and a set of files (the six faces of a
// cube map, a mesh with its material and textures) together or not at all: every file goes to
// a temporary file beside its target, and the targets are replaced by renames only once every
// file of the set is complete.
//
// Temporary files are named "<target>.tmp-<pid>-<n>" (and, during the commit of a set,
// "<target>.tmp-<pid>-old<n>" for the old contents) and locked (flock) while their writer
// lives. A process killed while writing leaves such files behind; the next write to the same
// target removes every one that no living writer holds.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Writes one file's contents. Returns false, setting the message, to give up.
using FileContentsWriter = std::function<bool(std::ostream&, std::string&)>;

class AtomicFileSet
{
public:
    AtomicFileSet() = default;
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;
    ~AtomicFileSet(); // removes the temporary files of a set that was not committed

    // Writes `path`'s new contents to its temporary file; no target is touched yet. An existing
    // `path` must be a regular file or a symbolic link to one (whose target is then replaced,
    // keeping its permissions); anything else is refused. On failure, false with `error` set:
    // the set is then discarded, so a later commit fails and no target changes.
    bool stage(const std::string& path, const FileContentsWriter& write, std::string& error);

    // Renames every staged file over its target, in the order staged. False with `error` set
    // when the set was discarded or a rename fails. A rename beside its own target fails only
    // when the directory changes under us (its permissions, or a directory put in a target's
    // place); the targets renamed before it then get their old contents back (kept under a
    // second name, a hard link, until the commit ends), and targets that were new are removed.
    // A file system without hard links keeps no old contents: the message names what stays.
    bool commit(std::string& error);

    // Removes the temporary files; no target changes.
    void discard();

private:
    struct StagedFile
    {
        std::string temporaryPath;
        std::string targetPath; // symbolic links resolved
        std::string shownPath;  // as the caller named it, for messages
        int lockFd = -1;        // held open, with its lock, until renamed or removed
        bool targetExisted = false;
        std::string oldContentsPath; // during a commit, a link to the target's old contents
        int oldContentsFd = -1;
    };

    void keepOldContents(StagedFile& file);
    void putBackOldContents(size_t renamed, std::string& error);

    std::vector<StagedFile> files;
    bool failed = false;
};

// The one-file set: calls `write` with a stream on the temporary file, then replaces `path`.
// On failure `path` is left as it was and false is returned with `error` set.
bool writeFileAtomically(const std::string& path, const FileContentsWriter& write,
                         std::string& error);
