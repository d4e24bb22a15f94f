// The state a module keeps for the runs of one thread. A thread that runs
// files one after another beside others (a batch's worker) owns its states
// for as long as it works, and they go when it lets go of them, before the
// thread ends: only a pointer stays behind, which needs no destructor. Any
// other thread (a program that runs once) uses the process's own. Every kind
// of state enters itself in one list, so that a worker owns them all without
// anyone naming them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace io {

// Holds one module's state for the calling thread while it lives.
class OwnedState {
 public:
  virtual ~OwnedState() = default;
};

using MakeOwnedState = std::unique_ptr<OwnedState> (*)();

// Every kind of per-thread state in the program, entered before main runs.
inline std::vector<MakeOwnedState>& StateKinds() {
  static std::vector<MakeOwnedState> kinds;
  return kinds;
}

template <typename State>
class PerThread {
 public:
  static State& Current() {
    // Naming the entry makes the compiler make it.
    static_cast<void>(entered_);
    return installed_ != nullptr ? *installed_ : Process();
  }

  // The calling thread's own state from now on, until the result goes.
  static std::unique_ptr<OwnedState> Own() { return std::make_unique<Owner>(); }

 private:
  class Owner : public OwnedState {
   public:
    Owner() : previous_(std::exchange(installed_, &state_)) {}
    ~Owner() override { installed_ = previous_; }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

   private:
    State state_;
    State* previous_;
  };

  static State& Process() {
    static State state;
    return state;
  }

  static inline thread_local State* installed_ = nullptr;
  static inline const bool entered_ = (StateKinds().push_back(&Own), true);
};

// While it lives, the calling thread owns a state of every kind there is.
class ThreadStates {
 public:
  ThreadStates() {
    for (const MakeOwnedState make : StateKinds()) owned_.push_back(make());
  }

 private:
  std::vector<std::unique_ptr<OwnedState>> owned_;
};

}  // namespace io
