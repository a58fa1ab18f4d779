#pragma once
// Which processes hold a file open for writing, from what the kernel shows of each process's
// descriptors (/proc/<pid>/fd and fdinfo). Only the processes this user may look into are
// seen: its own, or every one for root.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace FileWriters {

// The processes, this one included, with a descriptor open for writing on the file at `path`
// (a link there is not followed), reached by the name it has now: a descriptor opened by
// another hard link of the file is not seen. Empty when nothing is at the path.
std::vector<pid_t> of(const std::string& path);

// Whether a descriptor's fdinfo text ("flags:\t0100002") says it was opened for writing.
bool opensForWriting(std::string_view fdinfo);

} // namespace FileWriters
