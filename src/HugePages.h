// Transparent huge pages, asked for only while they pay off. On some machines a fresh 2 MiB page
// takes ten times what 512 ordinary pages take to prepare (a virtual machine that initialises its
// memory lazily, or hands free blocks back to its host), so each huge page made present is timed
// and booked against the ordinary pages it replaces; once they have cost more than they saved,
// this process asks for ordinary pages until the next account starts. The mesh's arrays keep the
// account; the picture decoders follow its verdict (docs/performance.md has the figures).
#pragma once

#include <cstddef>

namespace hugepages {

// The size of a huge page, and the alignment a range needs to be given them.
constexpr size_t SIZE = size_t(2) << 20;

// Starts the account afresh, with huge pages wanted again: for a new mesh build or a new
// decode, since the memory the kernel has at hand may have changed since they were slow.
void startAccount() noexcept;
// Gives up huge pages until the next account starts, as slow huge pages do.
void useOrdinaryPages() noexcept;

// Advises the range (on 2 MiB boundaries) for huge pages while they are wanted. Advice only:
// a refusal leaves ordinary pages.
void advise(void* range, size_t size) noexcept;
// Makes the pages of [from, to) present for writing, in one call instead of a fault per page
// where the system allows (before Linux 5.14 they fault in as they are written).
void populate(char* from, char* to) noexcept;
// Makes [from, to) of a range given to `advise` present a huge page at a time while they are
// wanted, each one timed and booked; the rest in ordinary pages, the whole range then advised
// against huge pages (a block that mremap is to move must stay one mapping).
void populateAdvised(char* range, size_t size, char* from, char* to) noexcept;

// Advises the whole 2 MiB pages of a fresh buffer, such as a decoded picture, for huge pages
// while the account says they pay off, without starting or booking it: its pages fault in as
// they are written. Its partial first and last pages are left as they are.
void adviseBuffer(void* data, size_t size) noexcept;

} // namespace hugepages
