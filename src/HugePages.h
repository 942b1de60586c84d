// Transparent huge pages, asked for only while they pay off. On some machines a fresh 2 MiB page
// takes ten times what 512 ordinary pages take to prepare (a virtual machine that hands free
// blocks back to its host gets them back slowly), so a build first tries one, on a mapping of its
// own, while its other threads go on in ordinary pages, and each huge page the build then makes
// present is timed and booked against the ordinary pages it replaces; once they have
// cost more than they saved, or one under way has taken longer than ordinary pages would, this
// process asks for ordinary pages. A verdict holds for a second, then the next build tries
// again. The mesh's arrays keep the account; the picture decoders follow its verdict
// (docs/performance.md has the figures).
#pragma once

#include <cstddef>

namespace hugepages {

// The size of a huge page, and the alignment a range needs to be given them.
constexpr size_t SIZE = size_t(2) << 20;

// For a build about to take large blocks: unless a verdict was reached in the last second, has
// the first thread to prepare pages try a huge page, and until it tells, blocks take ordinary
// pages. With a single core to run on, starts the account with huge
// pages wanted instead, the first one booked like the rest.
void startAccount() noexcept;
// Starts the account with huge pages wanted, now.
void useHugePages() noexcept;
// Gives up huge pages, as slow huge pages do.
void useOrdinaryPages() noexcept;
// Whether huge pages are wanted now (not while a trial is under way).
bool wanted() noexcept;

// Advises the range (on 2 MiB boundaries) for huge pages while they are wanted. Advice only:
// a refusal leaves ordinary pages.
void advise(void* range, size_t size) noexcept;
// Makes the pages of [from, to) present for writing, in one call instead of a fault per page
// where the system allows (before Linux 5.14 they fault in as they are written).
void populate(char* from, char* to) noexcept;
// Makes [from, to) of a range mapped on its own present: a huge page at a time while they are
// wanted, each one timed and booked, in ordinary pages otherwise, with the whole range advised
// to match (a block that mremap is to move must stay one mapping). The pieces between 2 MiB
// boundaries are shared with the helper threads, unless the caller is shared work itself.
void populateAdvised(char* range, size_t size, char* from, char* to) noexcept;

// Advises the whole 2 MiB pages of a fresh buffer, such as a decoded picture, for huge pages
// while the account says they pay off, without starting or booking it: its pages fault in as
// they are written. Its partial first and last pages are left as they are.
void adviseBuffer(void* data, size_t size) noexcept;

} // namespace hugepages
