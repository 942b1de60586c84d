// The growable array behind the mesh: values survive every move of the block, appending
// the array's own elements is safe, and copies are deep.
#include <gtest/gtest.h>

#include "GrowableArray.h"
#include "HugePages.h"

TEST(GrowableArray, KeepsEveryValueWhileGrowingPastLargeBlocks)
{
    // 4 million floats: 16 MB, well past the size at which the allocator maps blocks of their
    // own and realloc starts moving them by remapping pages.
    GrowableArray<float> array;
    const size_t count = 4u << 20;
    for (size_t i = 0; i < count; ++i)
        array.push_back((float)i);
    ASSERT_EQ(array.size(), count);
    for (size_t i = 0; i < count; i += 4099)
        ASSERT_EQ(array[i], (float)i);
    EXPECT_EQ(array[count - 1], (float)(count - 1));

    array.release();
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.data(), nullptr);
    array.push_back(7.0f); // usable again after a release
    EXPECT_EQ(array[0], 7.0f);
}

TEST(GrowableArray, AppendingItsOwnElementsSurvivesAMove)
{
    // Each step doubles the array from its own first half, so every growth happens while the
    // value being appended lives in the block that is about to move (ASan reports a stale read).
    GrowableArray<unsigned int> array;
    array.push_back(1);
    for (int round = 0; round < 16; ++round) {
        const size_t half = array.size();
        for (size_t i = 0; i < half; i += 2) {
            if (i + 1 < half)
                array.append({array[i], array[i + 1]});
            else
                array.push_back(array[i]);
        }
    }
    ASSERT_EQ(array.size(), 1u << 16);
    for (size_t i = 0; i < array.size(); ++i)
        ASSERT_EQ(array[i], 1u);
}

TEST(GrowableArray, CopiesAreDeepAndMovesEmptyTheSource)
{
    GrowableArray<float> original;
    for (int i = 0; i < 100; ++i)
        original.push_back((float)i);

    GrowableArray<float> copy(original);
    ASSERT_EQ(copy.size(), 100u);
    EXPECT_NE(copy.data(), original.data());
    copy[0] = -1.0f;
    copy.push_back(100.0f);
    EXPECT_EQ(original[0], 0.0f);
    EXPECT_EQ(original.size(), 100u);

    GrowableArray<float> assigned;
    assigned.push_back(5.0f);
    assigned = original;
    EXPECT_EQ(assigned.size(), 100u);
    EXPECT_EQ(assigned[99], 99.0f);
    const GrowableArray<float>& same = assigned;
    assigned = same; // self-assignment keeps the values
    EXPECT_EQ(assigned.size(), 100u);
    EXPECT_EQ(assigned[99], 99.0f);

    const float* block = original.data();
    GrowableArray<float> moved(std::move(original));
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_TRUE(original.empty()); // a moved-from array is empty
    EXPECT_EQ(original.data(), nullptr);

    const GrowableArray<float> empty;
    const GrowableArray<float> emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.empty());
}

// Appending in large pieces, as the mesh does per face: from the heap into a block of its own,
// moves of that block, and a last piece that first shrinks a block grown too far by doubling.
TEST(GrowableArray, ExtendKeepsValuesAcrossEveryKindOfMove)
{
    GrowableArray<unsigned int> array;
    for (unsigned int i = 0; i < 100000; ++i) // 400 KB: still in the heap
        array.push_back(i);
    const size_t piece = 300000; // 1.2 MB a piece: the second one crosses 2 MiB
    for (int p = 0; p < 4; ++p) {
        unsigned int* out = array.extend(piece);
        const unsigned int first = (unsigned int)(out - array.data());
        for (size_t i = 0; i < piece; ++i)
            out[i] = first + (unsigned int)i;
    }
    for (int p = 0; p < 20; ++p) // doubling now leaves room well past the last piece
        array.push_back((unsigned int)array.size());
    unsigned int* last = array.extend(7, 0);
    for (unsigned int i = 0; i < 7; ++i)
        last[i] = (unsigned int)(last - array.data()) + i;

    ASSERT_EQ(array.size(), 100000 + 4 * piece + 20 + 7);
    for (size_t i = 0; i < array.size(); ++i)
        ASSERT_EQ(array[i], i) << "at " << i;

    array.push_back(42); // a last piece does not stop further appends
    EXPECT_EQ(array[array.size() - 1], 42u);
}

// Pieces announced ahead, as the mesh announces its faces: the block never holds more than
// the values announced, so that no huge page past the array's end is ever faulted in, and the
// last piece leaves it ending with its values.
TEST(GrowableArray, AnnouncedPiecesNeverTakeMoreThanTheValuesAnnounced)
{
    struct Case
    {
        const char* what;
        size_t appendedFirst; // one by one, before the pieces
        size_t piece;
        size_t pieces;
    };
    const Case cases[] = {
        {"all in the heap", 0, 1000, 6},                      // 24 KB in all
        {"a mapping of its own, no huge page", 0, 20000, 6},  // 480 KB
        {"just past one huge page", 0, 90000, 6},             // 2.16 MB
        {"pieces across huge-page boundaries", 0, 300000, 6}, // 1.2 MB a piece
        {"after doubling left more room", 100001, 300000, 4}, // room for 262144 at first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GrowableArray<unsigned int> array;
        for (unsigned int i = 0; i < c.appendedFirst; ++i)
            array.push_back(i);
        const size_t announced = c.appendedFirst + c.pieces * c.piece;
        for (size_t p = 0; p < c.pieces; ++p) {
            unsigned int* out = array.extend(c.piece, c.pieces - 1 - p);
            const unsigned int first = (unsigned int)(out - array.data());
            for (size_t i = 0; i < c.piece; ++i)
                out[i] = first + (unsigned int)i;
            ASSERT_LE(array.capacity(), announced) << "after piece " << p;
        }
        EXPECT_EQ(array.capacity(), array.size());
        ASSERT_EQ(array.size(), announced);
        for (size_t i = 0; i < array.size(); ++i)
            ASSERT_EQ(array[i], i) << "at " << i;
    }
}

// A last piece may shrink a block into a smaller kind of storage (a huge-page mapping into a
// small mapping, a small mapping into the heap); the values survive that and growing out of it
// again.
TEST(GrowableArray, ShrinkingIntoSmallerStorageAndGrowingAgainKeepsEveryValue)
{
    // 300000 values leave room for 524288 (2 MiB, huge pages); 5000 leave room for 8192
    // (32 KiB, the smallest mapping of its own).
    for (unsigned int count : {300000u, 5000u}) {
        SCOPED_TRACE(count);
        GrowableArray<unsigned int> array;
        for (unsigned int i = 0; i < count; ++i)
            array.push_back(i);
        ASSERT_GT(array.capacity(), array.size());
        array.extend(0, 0);
        EXPECT_EQ(array.capacity(), array.size());
        for (unsigned int i = count; i < 3 * count; ++i)
            array.push_back(i);
        for (unsigned int i = 0; i < 3 * count; ++i)
            ASSERT_EQ(array[i], i) << "at " << i;
    }
}

TEST(GrowableArray, LargeCopiesAreDeep)
{
    GrowableArray<float> original;
    float* out = original.extend(3u << 20, 0); // 12 MB, a block of its own
    for (size_t i = 0; i < original.size(); ++i)
        out[i] = (float)i;
    GrowableArray<float> copy(original);
    original[5] = -1.0f;
    original.release();
    ASSERT_EQ(copy.size(), 3u << 20);
    for (size_t i = 0; i < copy.size(); i += 1021)
        ASSERT_EQ(copy[i], (float)i);
    copy.push_back(1.0f); // a copy made at its exact size grows like any other
    EXPECT_EQ(copy[3u << 20], 1.0f);
    EXPECT_EQ(copy[(3u << 20) - 1], (float)((3u << 20) - 1));
}

// Values whose size does not divide 2 MiB straddle the boundaries up to which a large block is
// prepared for one-by-one appends: every value must land, and each boundary must be passed
// (a value counted on the wrong side stalls or overruns the block).
TEST(GrowableArray, ValuesStraddlingHugePageBoundariesAllLand)
{
    struct Triple
    {
        float x, y, z; // 12 bytes: 2 MiB is not a multiple of it
    };
    GrowableArray<Triple> array;
    const size_t count = 3u << 20; // 36 MB: some eighteen boundaries
    for (size_t i = 0; i < count; ++i)
        array.push_back({(float)i, 0.5f, -(float)i});
    ASSERT_EQ(array.size(), count);
    for (size_t i = 0; i < count; i += 997) {
        ASSERT_EQ(array[i].x, (float)i);
        ASSERT_EQ(array[i].z, -(float)i);
    }
    const size_t straddling = (size_t(2) << 20) / sizeof(Triple); // crosses the first boundary
    EXPECT_EQ(array[straddling].x, (float)straddling);
}

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Resident pages of the whole pages under [data, data + bytes).
size_t residentPages(const void* data, size_t bytes)
{
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t start = reinterpret_cast<uintptr_t>(data) / page * page;
    const size_t pages = (reinterpret_cast<uintptr_t>(data) + bytes - start + page - 1) / page;
    std::vector<unsigned char> present(pages);
    if (mincore(reinterpret_cast<void*>(start), pages * page, present.data()) != 0)
        return 0;
    size_t count = 0;
    for (unsigned char p : present)
        count += p & 1;
    return count;
}

} // namespace

// After a slow huge page the blocks take ordinary pages: a large block must still grow (it is
// one mapping, which a move by mremap requires), keep its values, and have only the pages of its
// values present, not the rest of its capacity.
TEST(GrowableArray, OrdinaryPagesAfterASlowHugePageKeepBlocksGrowingAndLean)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    GrowableArray<unsigned int> array;
    // 12 MB and one value, on huge pages where the system has them: room for 16 MB.
    for (unsigned int i = 0; i < (3u << 20) + 1; ++i)
        array.push_back(i);
    hugepages::useOrdinaryPages();
    // 4 MB pieces, unannounced: the first doubles the block to 32 MB, and each leaves room for
    // at least 4 MB more, which must not be made present.
    const size_t piece = 1u << 20;
    for (int p = 0; p < 3; ++p) {
        unsigned int* out = array.extend(piece);
        const unsigned int first = (unsigned int)(out - array.data());
        for (size_t i = 0; i < piece; ++i)
            out[i] = first + (unsigned int)i;
        ASSERT_GE(array.capacity() - array.size(), piece) << "room past the values";
        const size_t valuePages = (array.size() * sizeof(unsigned int) + page - 1) / page;
        EXPECT_LE(residentPages(array.data(), array.capacity() * sizeof(unsigned int)),
                  valuePages + (size_t(2) << 20) / page)
            << "after piece " << p;
    }
    for (unsigned int i = 0; i < (3u << 20); ++i) // one by one past a move, in ordinary pages
        array.push_back((unsigned int)array.size());
    ASSERT_EQ(array.size(), (9u << 20) + 1);
    for (size_t i = 0; i < array.size(); ++i)
        ASSERT_EQ(array[i], i) << "at " << i;
}

// Whether the mapping that holds `address` is advised for huge pages ("hg" in its VmFlags).
bool advisedForHugePages(const void* address)
{
    std::ifstream maps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2)
            inside = at >= start && at < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return (line + " ").find(" hg ") != std::string::npos;
    }
    return false;
}

// A decoded picture's buffer is advised on its whole 2 MiB pages only, and only while huge pages
// pay off: the bytes around them may belong to the heap's neighbouring blocks. It starts 5000
// bytes past a boundary and ends 3000 short of one, so that rounding either end the wrong way
// advises a neighbour; a buffer after slow huge pages must not be advised at all.
TEST(HugePages, BufferAdviceCoversItsWholeHugePagesWhileTheyPayOff)
{
    const size_t huge = hugepages::SIZE, regionBytes = 6 * huge;
    const auto mapRegion = [&] {
        return static_cast<char*>(
            mmap(nullptr, regionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    };
    char* region = mapRegion();
    ASSERT_NE(region, MAP_FAILED);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(region) + huge - 1) &
                                            ~uintptr_t(huge - 1));
    hugepages::useHugePages();
    hugepages::adviseBuffer(aligned + 5000, 4 * huge - 5000 - 3000);
    EXPECT_TRUE(advisedForHugePages(aligned + huge)) << "first whole page";
    EXPECT_TRUE(advisedForHugePages(aligned + 3 * huge - 1)) << "last whole page";
    EXPECT_FALSE(advisedForHugePages(aligned + huge - 1)) << "before them";
    EXPECT_FALSE(advisedForHugePages(aligned + 3 * huge)) << "after them";
    munmap(region, regionBytes);

    hugepages::useOrdinaryPages();
    region = mapRegion();
    ASSERT_NE(region, MAP_FAILED);
    hugepages::adviseBuffer(region, regionBytes);
    EXPECT_FALSE(advisedForHugePages(region + regionBytes / 2)) << "after slow huge pages";
    munmap(region, regionBytes);
    hugepages::useHugePages();
}
#endif

#if defined(__linux__)
// A large piece is shared out among threads, a huge page at a time while huge pages are wanted
// and in longer runs in ordinary pages: every value must land, and only the pages of the values
// may be present, however the runs are cut. The piece starts 5000 values into the block and is
// 37 MiB and 3 values long, so that neither end falls on a 2 MiB boundary and the block, filled to
// its last whole huge page, has room past them that must stay absent.
TEST(GrowableArray, LargePiecesSharedAmongThreadsMakeExactlyTheirPagesPresent)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE), huge = hugepages::SIZE;
    for (const bool hugePages : {false, true}) {
        SCOPED_TRACE(hugePages ? "huge pages" : "ordinary pages");
        hugePages ? hugepages::useHugePages() : hugepages::useOrdinaryPages();
        GrowableArray<unsigned int> array;
        const size_t head = 5000, piece = (size_t(37) << 20) / sizeof(unsigned int) + 3;
        unsigned int* first = array.extend(head);
        for (size_t i = 0; i < head; ++i)
            first[i] = (unsigned int)i;
        unsigned int* out = array.extend(piece); // unannounced: room is left past the values
        for (size_t i = 0; i < piece; ++i)
            out[i] = (unsigned int)(head + i);
        for (size_t i = 0; i < array.size(); i += 1021)
            ASSERT_EQ(array[i], i);
        ASSERT_EQ(array[array.size() - 1], array.size() - 1);
        const size_t bytes = array.size() * sizeof(unsigned int);
        const size_t resident =
            residentPages(array.data(), array.capacity() * sizeof(unsigned int));
        const size_t valuePages = (bytes + page - 1) / page;
        if (hugePages)
            EXPECT_LE(resident, (bytes + huge - 1) / huge * (huge / page));
        else
            EXPECT_EQ(resident, valuePages);
    }
    hugepages::useHugePages();
}

// A piece extended without its pages has none present until they are prepared, and parts
// prepared from several threads at once have exactly their own pages present (in ordinary
// pages). The parts are of odd lengths, so that their ends fall inside pages, and a gap of more
// than a page lies between them, which must stay absent.
TEST(GrowableArray, PartsPreparedFromSeveralThreadsHaveExactlyTheirPages)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    hugepages::useOrdinaryPages();
    GrowableArray<unsigned int> array;
    const size_t count = (size_t(24) << 20) / sizeof(unsigned int) + 5;
    unsigned int* values = array.extendUnprepared(count, 0);
    EXPECT_EQ(residentPages(values, count * sizeof(unsigned int)), 0u) << "before preparing";

    const size_t parts[2][2] = {{1000003, 2000011}, {3000017, count}}; // [first, end) of each
    std::vector<std::thread> threads;
    for (const auto& part : parts)
        threads.emplace_back([&array, part] { array.prepare(part[0], part[1] - part[0]); });
    for (std::thread& thread : threads)
        thread.join();
    size_t expected = 0;
    for (const auto& part : parts) {
        const size_t firstPage = part[0] * sizeof(unsigned int) / page;
        const size_t endPage = (part[1] * sizeof(unsigned int) + page - 1) / page;
        expected += endPage - firstPage;
    }
    EXPECT_EQ(residentPages(values, count * sizeof(unsigned int)), expected);

    for (size_t i = 0; i < count; ++i)
        values[i] = (unsigned int)i;
    for (size_t i = 0; i < count; i += 997)
        ASSERT_EQ(array[i], i);
    hugepages::useHugePages();
}

// The mappings of /proc/self/maps that hold some of [data, data + bytes).
int mappingsOver(const void* data, size_t bytes)
{
    std::ifstream maps("/proc/self/maps");
    const uintptr_t from = reinterpret_cast<uintptr_t>(data), to = from + bytes;
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 && start < to && end > from)
            ++count;
    }
    return count;
}

// Once a verdict is a second old, the next build tries a huge page while its blocks take ordinary
// pages, and then follows the verdict: whatever the trial finds, each block must stay one
// mapping, advised as a whole, since growing it by mremap needs one, and grow on with every value
// kept.
TEST(HugePages, AfterATrialBlocksStayOneMappingAndGrowOn)
{
    hugepages::useHugePages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    GrowableArray<unsigned int> array;
    const size_t piece = (size_t(9) << 20) / sizeof(unsigned int); // unannounced: room is left
    for (int p = 0; p < 3; ++p) {
        unsigned int* out = array.extend(piece);
        const size_t first = size_t(out - array.data());
        for (size_t i = 0; i < piece; ++i)
            out[i] = (unsigned int)(first + i);
        EXPECT_EQ(mappingsOver(array.data(), array.capacity() * sizeof(unsigned int)), 1)
            << "after piece " << p;
    }
    for (size_t i = 0; i < array.size(); i += 1009)
        ASSERT_EQ(array[i], i);
    hugepages::useHugePages();
}

// Only blocks of HUGE_PAGE_BLOCK_BYTES and more are marked for huge pages, even while they pay
// off: a smaller block could not earn back one slow huge page. Both blocks here are large, on
// 2 MiB boundaries; the first one is 2 MiB short of the mark. Their marks are read before any
// page is made present, since slow huge pages here would unmark the block.
TEST(HugePages, OnlyBlocksThatCanEarnBackASlowPageAreMarked)
{
    hugepages::useHugePages();
    const size_t mark = GrowableBlock::HUGE_PAGE_BLOCK_BYTES;
    GrowableArray<char> below, at;
    below.extendUnprepared(mark - hugepages::SIZE, 0);
    at.extendUnprepared(mark, 0);
    EXPECT_FALSE(advisedForHugePages(below.data()));
    EXPECT_TRUE(advisedForHugePages(at.data()));
}

// A verdict on huge pages stands for the arrays of the build that follows: starting the
// account again at once must neither bring back huge pages just found slow nor drop them.
TEST(HugePages, AFreshVerdictStandsWhenTheNextBuildStarts)
{
    hugepages::useOrdinaryPages();
    hugepages::startAccount();
    EXPECT_FALSE(hugepages::wanted()) << "slow a moment ago";
    GrowableArray<char> large;
    large.extend(GrowableBlock::HUGE_PAGE_BLOCK_BYTES + (size_t(8) << 20), 0);
    EXPECT_FALSE(advisedForHugePages(large.data())) << "a block mapped after the verdict";

    hugepages::useHugePages();
    hugepages::startAccount();
    EXPECT_TRUE(hugepages::wanted()) << "fast a moment ago";
}
#endif
