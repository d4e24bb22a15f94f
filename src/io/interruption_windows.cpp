#include <windows.h>

#include <atomic>

#include "io/interruption.h"

namespace io {
namespace {

std::atomic<int> first_status{0};

// Called on a thread of the system's own; the process goes on.
BOOL WINAPI Note(DWORD event) {
  int expected = 0;
  first_status.compare_exchange_strong(expected, event == CTRL_C_EVENT ? 130 : 143);
  return TRUE;
}

}  // namespace

void NoteInterruptions() { SetConsoleCtrlHandler(Note, TRUE); }

// The system's own thread takes every console event, one at a time.
void LeaveInterruptionsToOtherThreads() {}

int InterruptionStatus() { return first_status.load(); }

}  // namespace io
