// A growable array of plain values, grown by appending, for the mesh's large arrays.
// Why not std::vector: each time a vector grows it copies everything into a fresh block and
// frees the old one, and on Linux the fresh pages cost far more than the copy; appending a
// large mesh to vectors took 3.4 times as long as touching its bytes once. This array keeps
// small blocks in the heap and gives larger ones mappings of their own, on huge pages from
// 16 MiB where the system has them: a growth moves such a block by remapping its pages, so the
// pages already written are never copied or faulted in again, no freed copy stays resident
// in the heap, and each fresh 2 MiB costs one fault instead of 512 (docs/performance.md has
// the figures). The pages of a mapped block are made present just before values are written to
// them, in one call instead of a fault per page, which is also where huge pages that cost more
// time than ordinary pages would are noticed (see GrowableBlock::prepare).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "HugePages.h"

// Block storage behind GrowableArray, in bytes; every block is released with the size it was
// made or last resized with. Both allocating calls throw std::bad_alloc and then leave the
// block as it was.
namespace GrowableBlock {
// Blocks of this size and more are mappings of their own.
constexpr size_t MAPPED_BYTES = size_t(32) << 10;
// Blocks of this size and more start on a multiple of it.
constexpr size_t LARGE_BYTES = hugepages::SIZE;
// Blocks of this size and more are marked for huge pages: a smaller one's huge pages, all fast,
// would save less than a single slow one costs (8 × 0.45 ms against 3.5 to 4 ms on the machine
// measured), and a build made of such blocks would pay for a slow page it met.
constexpr size_t HUGE_PAGE_BLOCK_BYTES = 8 * hugepages::SIZE;
void* allocate(size_t bytes);
void* resize(void* block, size_t oldBytes, size_t newBytes);
void release(void* block, size_t bytes) noexcept;
// Makes the pages of bytes [from, to) of a block present before the caller writes all of them:
// in one call where the system allows, instead of a fault per page. A block of
// HUGE_PAGE_BLOCK_BYTES and more takes huge pages while hugepages' account wants them, each timed,
// shared out among a few threads when the piece is large; once they have cost more time than the
// same bytes in ordinary pages would have, every block asks for ordinary pages until a later build
// tries them again. Does nothing for a block in the heap.
void prepare(void* block, size_t blockBytes, size_t from, size_t to) noexcept;
// For values appended one by one from byte `from`: prepares a block marked for huge pages up to
// its next 2 MiB boundary, which the appends reach anyway, and returns that boundary (past
// `from`); returns the block's end, preparing nothing, for any other block.
size_t prepareAhead(void* block, size_t blockBytes, size_t from) noexcept;
} // namespace GrowableBlock

template <typename T> class GrowableArray
{
    static_assert(std::is_trivially_copyable<T>::value, "values are moved as bytes");

public:
    GrowableArray() = default;
    GrowableArray(const GrowableArray& other) { copyFrom(other); }
    GrowableArray(GrowableArray&& other) noexcept { swap(other); }
    GrowableArray& operator=(GrowableArray other) noexcept
    {
        swap(other);
        return *this;
    }
    ~GrowableArray() { release(); }

    void swap(GrowableArray& other) noexcept
    {
        std::swap(values, other.values);
        std::swap(count, other.count);
        std::swap(allocated, other.allocated);
        std::swap(ready, other.ready);
    }

    // Appends one value. The value is taken by copy, so appending an element of this array
    // is safe even when the block moves.
    void push_back(T value)
    {
        if (count == ready)
            makeReady(1);
        values[count++] = value;
    }

    // Appends a few values at once, with one capacity check. The list holds copies, so its
    // values may come from this array.
    void append(std::initializer_list<T> list)
    {
        if (ready - count < list.size())
            makeReady(list.size());
        std::memcpy(values + count, list.begin(), list.size() * sizeof(T));
        count += list.size();
    }

    // `piecesAfter` of extend when the caller does not know how many pieces are to follow.
    static constexpr size_t UNANNOUNCED = SIZE_MAX;

    // Appends `added` values for the caller to write and returns the first of them, moving
    // the block at most once; for appending in large pieces. Pointers into the array taken before
    // the call may be stale after it. A caller that knows how many more pieces of this size it will
    // append says so in `piecesAfter` (0 for the last piece): the block then never reaches past the
    // values announced, so that no huge page is faulted in beyond the array's end, and the last
    // piece leaves the block ending with it.
    T* extend(size_t added, size_t piecesAfter = UNANNOUNCED)
    {
        T* first = extendUnprepared(added, piecesAfter);
        prepare(size_t(first - values), added);
        return first;
    }

    // extend without making the values' pages present: for a caller that writes the piece in
    // parts on several threads, each preparing its own part first.
    T* extendUnprepared(size_t added, size_t piecesAfter = UNANNOUNCED)
    {
        const size_t needed = checkedSum(count, added);
        const size_t announced = announcedSize(needed, added, piecesAfter);
        if (allocated < needed || allocated > announced)
            growTo(capacityFor(needed, announced));
        T* first = values + count;
        count = ready = needed;
        return first;
    }

    // Makes the pages of values [first, first + n) present before they are written (see
    // GrowableBlock::prepare); threads may prepare parts of the array at once.
    void prepare(size_t first, size_t n)
    {
        GrowableBlock::prepare(values, allocated * sizeof(T), first * sizeof(T),
                               (first + n) * sizeof(T));
    }

    // Empties the array and gives its storage back.
    void release()
    {
        if (values)
            GrowableBlock::release(values, allocated * sizeof(T));
        values = nullptr;
        count = allocated = ready = 0;
    }

    size_t size() const { return count; }
    size_t capacity() const { return allocated; }
    bool empty() const { return count == 0; }
    T* data() { return values; }
    const T* data() const { return values; }
    T& operator[](size_t i) { return values[i]; }
    const T& operator[](size_t i) const { return values[i]; }

private:
    // Makes room for `added` more values and prepares their pages. Out of line, so that the
    // appends stay small. A value that straddles a 2 MiB boundary counts as ready, so that each
    // round makes progress whatever the size of T.
    [[gnu::noinline]] void makeReady(size_t added)
    {
        if (allocated - count < added)
            growTo(capacityFor(checkedSum(count, added), UNANNOUNCED));
        while (ready - count < added) {
            const size_t end =
                GrowableBlock::prepareAhead(values, allocated * sizeof(T), ready * sizeof(T));
            ready = std::min(allocated, (end + sizeof(T) - 1) / sizeof(T));
        }
    }

    // The capacity for `needed` values: doubled, like std::vector, or exactly what is needed
    // when doubling is not enough; a large block filled to its last whole huge page; and
    // never more than the values `announced` (UNANNOUNCED when unknown). A block announced to
    // become large is made large at once, so that it is never copied out of the heap later,
    // when it holds more.
    size_t capacityFor(size_t needed, size_t announced) const
    {
        const size_t doubled = allocated ? 2 * allocated : 16;
        size_t newCapacity = doubled > needed && doubled <= SIZE_MAX / sizeof(T) ? doubled : needed;
        const size_t mask = GrowableBlock::LARGE_BYTES - 1;
        const auto isLarge = [](size_t values) {
            return values >= GrowableBlock::LARGE_BYTES / sizeof(T);
        };
        const bool large = isLarge(newCapacity) || (announced != UNANNOUNCED && isLarge(announced));
        if (large && newCapacity <= (SIZE_MAX - mask) / sizeof(T))
            newCapacity = ((newCapacity * sizeof(T) + mask) & ~mask) / sizeof(T);
        return std::min(newCapacity, announced);
    }

    // The values the array will hold once `piecesAfter` more pieces of `added` follow the one
    // that makes `needed`; UNANNOUNCED when unknown or beyond a size_t.
    static size_t announcedSize(size_t needed, size_t added, size_t piecesAfter)
    {
        if (piecesAfter == UNANNOUNCED || (added && piecesAfter > (SIZE_MAX - 1 - needed) / added))
            return UNANNOUNCED;
        return needed + piecesAfter * added;
    }

    // Moves the values to a block of exactly `newCapacity` values (at least `count`).
    [[gnu::noinline]] void growTo(size_t newCapacity)
    {
        const size_t bytes = newCapacity * sizeof(T);
        void* moved = values ? GrowableBlock::resize(values, allocated * sizeof(T), bytes)
                             : GrowableBlock::allocate(bytes);
        values = static_cast<T*>(moved);
        allocated = newCapacity;
        ready = count; // the pages past the values are yet to be prepared
    }

    // count + added values, refused when their bytes would not fit in a size_t.
    static size_t checkedSum(size_t count, size_t added)
    {
        if (added > SIZE_MAX / sizeof(T) - count)
            throw std::bad_alloc();
        return count + added;
    }

    void copyFrom(const GrowableArray& other)
    {
        if (other.empty())
            return;
        values = static_cast<T*>(GrowableBlock::allocate(other.count * sizeof(T)));
        std::memcpy(values, other.values, other.count * sizeof(T));
        count = allocated = ready = other.count;
    }

    T* values = nullptr;
    size_t count = 0;
    size_t allocated = 0;
    size_t ready = 0; // values appendable without a call out of line: count <= ready <= allocated
};
