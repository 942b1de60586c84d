// Staged writes: a set of files replaces its targets together or not at all, and temporary
// files left by a killed writer are cleared by the next write to the same target.
#include "AtomicFile.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#include "ViewerHarness.h" // after gtest: it brings in X11's macros

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using testfiles::filesIn;
using testfiles::readFile;

FileContentsWriter writing(const std::string& text)
{
    return [text](std::ostream& out, std::string&) {
        out << text;
        return true;
    };
}

class AtomicFileSetTest : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    void writeOldSet()
    {
        for (const char* name : {"a", "b", "c"}) {
            std::ofstream(path(name)) << "old " << name;
        }
    }

    harness::TempDir dir;
};

TEST_F(AtomicFileSetTest, CommitReplacesEveryFileAndLeavesNoTemporaries)
{
    writeOldSet();
    AtomicFileSet set;
    std::string error;
    for (const char* name : {"a", "b", "c", "d"}) {
        ASSERT_TRUE(set.stage(path(name), writing(std::string("new ") + name), error)) << error;
    }
    // Nothing is replaced before the commit.
    EXPECT_EQ(readFile(path("a")), "old a");
    ASSERT_TRUE(set.commit(error)) << error;
    for (const char* name : {"a", "b", "c", "d"}) {
        EXPECT_EQ(readFile(path(name)), std::string("new ") + name);
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// The middle file fails: the files staged before it must not replace their targets either.
TEST_F(AtomicFileSetTest, OneFailedFileLeavesTheWholeOldSet)
{
    writeOldSet();
    AtomicFileSet set;
    std::string error;
    ASSERT_TRUE(set.stage(path("a"), writing("new a"), error)) << error;
    auto failing = [](std::ostream& out, std::string& writeError) {
        out << "half";
        writeError = "gave up";
        return false;
    };
    EXPECT_FALSE(set.stage(path("b"), failing, error));
    EXPECT_EQ(error, "gave up");
    EXPECT_FALSE(set.stage(path("c"), writing("new c"), error));
    EXPECT_FALSE(set.commit(error));
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(readFile(path(name)), std::string("old ") + name);
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
}

// A rename that fails half-way through the commit (here a directory put in the last target's
// place after staging) puts the old contents of the targets renamed before it back, and
// removes the target that did not exist before.
TEST_F(AtomicFileSetTest, AFailedRenameUndoesTheRenamesBeforeIt)
{
    writeOldSet();
    AtomicFileSet set;
    std::string error;
    for (const char* name : {"a", "new", "b", "c"}) {
        ASSERT_TRUE(set.stage(path(name), writing(std::string("new ") + name), error)) << error;
    }
    fs::remove(path("c"));
    fs::create_directories(path("c/inside"));

    EXPECT_FALSE(set.commit(error));
    EXPECT_EQ(error.rfind("cannot replace '" + path("c") + "': ", 0), 0u) << error;
    EXPECT_EQ(readFile(path("a")), "old a");
    EXPECT_EQ(readFile(path("b")), "old b");
    EXPECT_TRUE(fs::is_directory(path("c/inside")));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(AtomicFileSetTest, ASetDroppedWithoutCommitChangesNothing)
{
    writeOldSet();
    {
        AtomicFileSet set;
        std::string error;
        ASSERT_TRUE(set.stage(path("a"), writing("new a"), error)) << error;
    }
    EXPECT_EQ(readFile(path("a")), "old a");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
}

// A writer killed mid-write leaves its temporary file; the next write to that target removes
// it, but not a temporary file a living writer still holds, nor files of other names.
TEST_F(AtomicFileSetTest, NextWriteRemovesTemporariesOfKilledWriters)
{
    const std::string target = path("mesh.obj");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFileSet set;
        std::string error;
        set.stage(
            target,
            [](std::ostream& out, std::string&) {
                out << "half" << std::flush;
                raise(SIGKILL);
                return true;
            },
            error);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> leftover = filesIn(dir.path());
    ASSERT_EQ(leftover.size(), 1u);
    EXPECT_EQ(leftover[0].rfind("mesh.obj.tmp-" + std::to_string(child) + "-", 0), 0u);

    // Old contents kept by a commit that was killed, free to go too.
    std::ofstream(path("mesh.obj.tmp-7-old0")) << "old";
    // A name like ours held by a living writer (this test, locking it), and look-alikes.
    const std::string held = path("mesh.obj.tmp-1-0");
    int heldFd = ::open(held.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
    for (const char* name :
         {"mesh.obj.tmp-notes", "other.obj.tmp-1-0", "mesh.obj.tmp-2-", "mesh.obj.tmp-2-older"}) {
        std::ofstream(path(name)) << "keep";
    }

    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, writing("whole"), error)) << error;
    EXPECT_EQ(readFile(target), "whole");
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"mesh.obj", "mesh.obj.tmp-1-0", "mesh.obj.tmp-2-",
                                        "mesh.obj.tmp-2-older", "mesh.obj.tmp-notes",
                                        "other.obj.tmp-1-0"}));
    ::close(heldFd);
}

} // namespace
