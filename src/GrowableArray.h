// A growable array of plain values, grown by appending, for the mesh's large arrays.
// Why not std::vector: each time a vector grows it copies everything into a fresh block and
// frees the old one, and on Linux the fresh pages cost far more than the copy; appending a
// large mesh to vectors took 3.4 times as long as touching its bytes once. This array grows
// with realloc, which moves a large block by remapping its pages, so the pages already
// written are never faulted in again (docs/performance.md has the figures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

template <typename T> class GrowableArray
{
    static_assert(std::is_trivially_copyable<T>::value, "values are moved with realloc");

public:
    GrowableArray() = default;
    GrowableArray(const GrowableArray& other) { copyFrom(other); }
    GrowableArray(GrowableArray&& other) noexcept { swap(other); }
    GrowableArray& operator=(GrowableArray other) noexcept
    {
        swap(other);
        return *this;
    }
    ~GrowableArray() { std::free(values); }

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
            grow();
        values[count++] = value;
    }

    // Appends a few values at once, with one capacity check. The list holds copies, so its
    // values may come from this array.
    void append(std::initializer_list<T> list)
    {
        while (capacity - count < list.size())
            grow();
        std::memcpy(values + count, list.begin(), list.size() * sizeof(T));
        count += list.size();
    }

    // Empties the array and gives its storage back.
    void release()
    {
        std::free(values);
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
    // Doubles the capacity, like std::vector; throws std::bad_alloc when memory runs out and
    // then leaves the array as it was.
    void grow()
    {
        const size_t newCapacity = capacity ? 2 * capacity : 16;
        if (newCapacity > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void* moved = std::realloc(values, newCapacity * sizeof(T));
        if (!moved)
            throw std::bad_alloc();
        values = static_cast<T*>(moved);
        capacity = newCapacity;
    }

    void copyFrom(const GrowableArray& other)
    {
        if (other.empty())
            return;
        values = static_cast<T*>(std::malloc(other.count * sizeof(T)));
        if (!values)
            throw std::bad_alloc();
        std::memcpy(values, other.values, other.count * sizeof(T));
        count = capacity = other.count;
    }

    T* values = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};
