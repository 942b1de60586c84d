// A growable array of plain values, grown by appending, for the mesh's large arrays.
// Why not std::vector: each time a vector grows it copies everything into a fresh block and
// frees the old one, and on Linux the fresh pages cost far more than the copy; appending a
// large mesh to vectors took 3.4 times as long as touching its bytes once. This array keeps
// small blocks in the heap and gives blocks of 2 MiB and more mappings of their own, on huge
// pages where the system has them: a growth moves such a block by remapping its pages, so the
// pages already written are never faulted in again, and each fresh 2 MiB costs one fault
// instead of 512 (docs/performance.md has the figures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Block storage behind GrowableArray, in bytes; every block is released with the size it was
// made or last resized with. Both allocating calls throw std::bad_alloc and then leave the
// block as it was.
namespace GrowableBlock {
// Blocks of this size and more are mappings of their own, starting on a multiple of it.
constexpr size_t LARGE_BYTES = size_t(2) << 20;
void* allocate(size_t bytes);
void* resize(void* block, size_t oldBytes, size_t newBytes);
void release(void* block, size_t bytes) noexcept;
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
        std::swap(capacity, other.capacity);
    }

    // Appends one value. The value is taken by copy, so appending an element of this array
    // is safe even when the block moves.
    void push_back(T value)
    {
        if (count == capacity)
            grow(1);
        values[count++] = value;
    }

    // Appends a few values at once, with one capacity check. The list holds copies, so its
    // values may come from this array.
    void append(std::initializer_list<T> list)
    {
        if (capacity - count < list.size())
            grow(list.size());
        std::memcpy(values + count, list.begin(), list.size() * sizeof(T));
        count += list.size();
    }

    // Appends `added` values for the caller to write and returns the first of them, growing
    // at most once; for appending in large pieces. Pointers into the array taken before the
    // call may be stale after it. For the last piece the block is sized to end with it, so
    // that the partly filled end of a large array is not faulted in as a whole huge page.
    T* extend(size_t added, bool lastPiece = false)
    {
        const size_t needed = checkedSum(count, added);
        if (lastPiece && needed != capacity)
            growTo(needed);
        else if (capacity - count < added)
            grow(added);
        T* first = values + count;
        count = needed;
        return first;
    }

    // Empties the array and gives its storage back.
    void release()
    {
        if (values)
            GrowableBlock::release(values, capacity * sizeof(T));
        values = nullptr;
        count = capacity = 0;
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* data() { return values; }
    const T* data() const { return values; }
    T& operator[](size_t i) { return values[i]; }
    const T& operator[](size_t i) const { return values[i]; }

private:
    // Makes room for `added` more values by doubling the capacity, like std::vector, or by
    // growing to exactly the size needed when doubling is not enough. A large block is filled
    // to its last whole huge page. Out of line, so that the appends stay small.
    [[gnu::noinline]] void grow(size_t added)
    {
        const size_t needed = checkedSum(count, added);
        const size_t doubled = capacity ? 2 * capacity : 16;
        size_t newCapacity = doubled > needed && doubled <= SIZE_MAX / sizeof(T) ? doubled : needed;
        const size_t mask = GrowableBlock::LARGE_BYTES - 1;
        if (newCapacity * sizeof(T) >= GrowableBlock::LARGE_BYTES &&
            newCapacity <= (SIZE_MAX - mask) / sizeof(T))
            newCapacity = ((newCapacity * sizeof(T) + mask) & ~mask) / sizeof(T);
        growTo(newCapacity);
    }

    // Moves the values to a block of exactly `newCapacity` values (at least `count`).
    [[gnu::noinline]] void growTo(size_t newCapacity)
    {
        const size_t bytes = newCapacity * sizeof(T);
        void* moved = values ? GrowableBlock::resize(values, capacity * sizeof(T), bytes)
                             : GrowableBlock::allocate(bytes);
        values = static_cast<T*>(moved);
        capacity = newCapacity;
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
        count = capacity = other.count;
    }

    T* values = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};
