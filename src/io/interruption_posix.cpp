#include <signal.h>

#include "io/interruption.h"

namespace io {
namespace {

volatile sig_atomic_t first_signal = 0;

void Note(int signal_number) {
  if (first_signal == 0) first_signal = signal_number;
}

}  // namespace

void NoteInterruptions() {
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int InterruptionStatus() { return first_signal == 0 ? 0 : 128 + first_signal; }

}  // namespace io
