#include "io/run_place.h"

#include <algorithm>
#include <vector>

#include "io/per_thread.h"

namespace io::place {
namespace {

// A held file without a handle of this run's, so that no close lets go of it.
constexpr Handle kNoHandle = -1;

struct HeldFile {
  Handle handle;
  platform::FileId id;
};

struct PlaceState {
  bool placed = false;
  std::string input_name;
  std::string input_path;
  std::vector<HeldFile> held;
  platform::FileId console;
};

PlaceState& State() { return PerThread<PlaceState>::Current(); }

void Hold(Handle handle, const platform::FileId& id) {
  if (id.known) State().held.push_back(HeldFile{handle, id});
}

bool IsHeld(const platform::FileId& id) {
  return id.known &&
         std::any_of(State().held.begin(), State().held.end(),
                     [&id](const HeldFile& held) { return platform::SameFile(held.id, id); });
}

bool IsInputName(const std::string& name) {
  return State().placed && platform::SameName(name, State().input_name);
}

// The input's name opens its own path, from the current folder; every other
// name lies in the run's folder.
platform::Target TargetOf(const std::string& name) {
  if (IsInputName(name)) return platform::Target{State().input_path, false};
  return platform::Target{name, true};
}

void Reset() { State() = PlaceState{}; }

// Asked before a create, so that a name that leads to the input, to the INI
// file or to the file standard output writes to is refused before it is
// truncated. A placed run replaces a regular file by a new one, never writing
// through it: another name of it (a hard link, a snapshot made with cp -al,
// another input) keeps its bytes.
FailureCode Create(const std::string& name, bool read_write, bool hold, Handle& handle,
                   bool& character_device) {
  if (IsInputName(name)) return platform::HeldFileError();
  const platform::Target target = TargetOf(name);
  const bool placed = State().placed;
  bool exists = true;
  bool regular = false;
  if (placed) {
    if (const FailureCode failed = platform::LookAt(target, exists, regular)) return failed;
  }
  if (exists) {
    platform::FileId there;
    if (const FailureCode failed = platform::IdentityAt(target, there)) return failed;
    if (IsHeld(there)) return platform::HeldFileError();
  }
  if (placed && exists && regular) {
    if (const FailureCode failed = platform::Remove(target)) return failed;
  }
  // Where nothing is left, the file made is a new one of its own.
  const bool must_be_new = placed && (!exists || regular);
  platform::FileId id;
  if (const FailureCode failed = platform::Create(target, read_write, placed, must_be_new, handle,
                                                  hold ? &id : nullptr, character_device)) {
    return failed;
  }
  if (hold) Hold(handle, id);
  return kNoFailure;
}

}  // namespace

platform::ConsoleState StartProcess() {
  Reset();
  platform::FileId console;
  const platform::ConsoleState state = platform::StartProcess(console);
  if (console.known) {
    Hold(state.handle, console);
    State().console = console;
  }
  return state;
}

FailureCode StartPlacedRun(const RunPlace& place) {
  Reset();
  if (const FailureCode failed = platform::StartPlacedRun(place.folder)) return failed;
  State().placed = true;
  State().input_name = place.input_name;
  State().input_path = place.input_path;
  for (const std::string& path : place.guarded) {
    platform::FileId id;
    if (platform::IdentityAt(platform::Target{path, false}, id) == kNoFailure) Hold(kNoHandle, id);
  }
  return kNoFailure;
}

FailureCode OpenForReading(const std::string& name, Handle& handle, bool& console_is_input) {
  platform::FileId id;
  if (const FailureCode failed =
          platform::OpenForReading(TargetOf(name), State().placed, handle, id)) {
    return failed;
  }
  console_is_input = State().console.known && id.known && platform::SameFile(State().console, id);
  if (console_is_input) {
    platform::Close(handle);
    return platform::HeldFileError();
  }
  Hold(handle, id);
  return kNoFailure;
}

FailureCode CreateForReadWrite(const std::string& name, Handle& handle) {
  bool character_device = false;
  return Create(name, true, false, handle, character_device);
}

FailureCode CreateForWriting(const std::string& name, Handle& handle, bool& character_device) {
  return Create(name, false, true, handle, character_device);
}

FailureCode Close(Handle handle) {
  std::erase_if(State().held, [handle](const HeldFile& held) { return held.handle == handle; });
  return platform::Close(handle);
}

}  // namespace io::place
