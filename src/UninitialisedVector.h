// A std::vector whose resize leaves new values unwritten, for large arrays that are filled
// completely right after: a fresh block's pages are then first touched by the threads that
// fill it, instead of being zeroed by one thread beforehand (48 MB of cell areas at
// subdivision 1000 took longer to zero than to measure).
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

template <typename T> struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    // Default-initialisation: nothing for plain values.
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T> using UninitialisedVector = std::vector<T, UninitialisedAllocator<T>>;
