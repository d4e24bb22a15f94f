// Ctrl-C and its kin, for a program that finishes what it has started before
// it ends: the request is noted instead of ending the process.
#pragma once

namespace io {

// From now on the signals that would end the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGALRM and their kin, but not those of a fault;
// Ctrl-C, Ctrl-Break and closing the console on Windows) are noted, not
// obeyed at once. Blocked system calls go on.
void NoteInterruptions();

// For a worker thread, at its start: the noted signals go to the thread that
// noted them instead, one at a time, so that the first to come is the one
// noted even when two come together.
void LeaveInterruptionsToOtherThreads();

// 0 while none came; else the exit status that says which one came first:
// 128 + its number (130 for SIGINT or Ctrl-C, 143 for SIGTERM, Ctrl-Break or
// a closed console, 129 for SIGHUP).
int InterruptionStatus();

}  // namespace io
