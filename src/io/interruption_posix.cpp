#include <signal.h>

#include <initializer_list>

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
  // Every signal whose default is to end the process, but those that report
  // a fault of the program itself; SIGPIPE and SIGXFSZ are ignored already,
  // so that a failed write is a failure to report.
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGIO, SIGXCPU}) {
    sigaction(signal_number, &action, nullptr);
  }
#ifdef SIGPWR
  sigaction(SIGPWR, &action, nullptr);
#endif
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaction(signal_number, &action, nullptr);
  }
#endif
}

int InterruptionStatus() { return first_signal == 0 ? 0 : 128 + first_signal; }

}  // namespace io
