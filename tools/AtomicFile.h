// Writes a file so that it appears whole or not at all: the data goes to a temporary file in
// the same directory, which replaces the target by a rename only once it is complete.
#pragma once

#include <functional>
#include <ostream>
#include <string>

// Calls `write` with a stream on the temporary file. If `write` returns false (setting
// `error`), or writing, flushing or renaming fails, the temporary file is removed, an
// existing file at `path` is left as it was, and false is returned with `error` set.
// An existing `path` must be a regular file or a symbolic link to one (whose target is then
// replaced); anything else is refused.
// Omission: a process killed while writing leaves its temporary file behind.
bool writeFileAtomically(const std::string& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error);
