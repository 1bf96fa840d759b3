// A test hook for kill-and-check tests of writers: a process whose
// environment holds VPR_KILL_AT_STEP=KIND:N ends itself with SIGKILL, as a
// power cut or `kill -9` would end it, just before its Nth step of that kind
// changes a file. Kinds: "write" (bytes written to a file), "rename" (a file
// put in place under a name, over an old file or not), "delete" (a file
// removed). A test runs a writer at each step in turn and checks that what
// it finds is the old file or the new one. Without the variable nothing
// happens.
#pragma once

namespace vpr::machine {

enum class FileStep { Write, Rename, Delete };

// Counts a step of the kind and ends the process when it is the one named.
void KillPoint(FileStep step);

}  // namespace vpr::machine
