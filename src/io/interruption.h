// Ctrl-C and its kin, for a program that finishes what it has started before
// it ends: the request is noted instead of ending the process.
#pragma once

namespace io {

// From now on SIGINT and SIGTERM (Ctrl-C, Ctrl-Break and closing the console
// on Windows) are noted, not obeyed at once. Blocked system calls go on.
void NoteInterruptions();

// 0 while none came; else the exit status that says which one came first:
// 130 for SIGINT or Ctrl-C, 143 for SIGTERM, Ctrl-Break or a closed console.
int InterruptionStatus();

}  // namespace io
