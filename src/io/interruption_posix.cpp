#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <initializer_list>

#include "io/interruption.h"

namespace io {
namespace {

std::atomic<int> first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

void Note(int signal_number) {
  int none = 0;
  first_signal.compare_exchange_strong(none, signal_number);
}

// Every signal whose default is to end the process, but those that report a
// fault of the program itself; SIGPIPE and SIGXFSZ are ignored already, so
// that a failed write is a failure to report.
sigset_t Noted() {
  sigset_t noted;
  sigemptyset(&noted);
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGIO, SIGXCPU}) {
    sigaddset(&noted, signal_number);
  }
#ifdef SIGPWR
  sigaddset(&noted, SIGPWR);
#endif
#ifdef SIGRTMIN
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    sigaddset(&noted, signal_number);
  }
#endif
  return noted;
}

}  // namespace

void NoteInterruptions() {
  struct sigaction action {};
  action.sa_handler = Note;
  // One at a time: of two that come together, the first is the one noted.
  action.sa_mask = Noted();
  action.sa_flags = SA_RESTART;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&action.sa_mask, signal_number) == 1) {
      sigaction(signal_number, &action, nullptr);
    }
  }
}

void LeaveInterruptionsToOtherThreads() {
  const sigset_t noted = Noted();
  pthread_sigmask(SIG_BLOCK, &noted, nullptr);
}

int InterruptionStatus() {
  const int signal_number = first_signal.load();
  return signal_number == 0 ? 0 : 128 + signal_number;
}

}  // namespace io
