// How an argument names the outputs: one table for the unit test of the
// derivation and the scene that runs each argument for real.
#pragma once

#include <vector>

namespace fixture {

struct OutputNameCase {
  const char* argument;
  // The argument up to its last ".": the INI file is this plus ".INI".
  const char* base;
  // What every BIN file name begins with.
  const char* prefix;
  // Where the AY file lies for the scene, relative to its work folder; null
  // where the scene cannot run the argument from there.
  const char* input;
};

inline const std::vector<OutputNameCase>& OutputNameCases() {
  static const std::vector<OutputNameCase> cases = {
      {.argument = "a.ay", .base = "a", .prefix = "a", .input = "a.ay"},
#ifdef TUNSNIP_UNDER_WINE
      // Windows drops a trailing dot from a name: the argument tune. opens tune.
      {.argument = "tune.", .base = "tune", .prefix = "tun", .input = "tune"},
#else
      {.argument = "tune.", .base = "tune", .prefix = "tun", .input = "tune."},
#endif
      {.argument = "abc.ay", .base = "abc", .prefix = "abc", .input = "abc.ay"},
      {.argument = "abcd.ay", .base = "abcd", .prefix = "abc", .input = "abcd.ay"},
      {.argument = "a.b.ay", .base = "a.b", .prefix = "a.b", .input = "a.b.ay"},
      {.argument = "tune.AY", .base = "tune", .prefix = "tun", .input = "tune.AY"},
      {.argument = "music/tune.ay",
       .base = "music/tune",
       .prefix = "mus",
       .input = "music/tune.ay"},
      {.argument = "songs.old/tune", .base = "songs", .prefix = "son", .input = "songs.old/tune"},
      {.argument = "my tune.ay", .base = "my tune", .prefix = "my ", .input = "my tune.ay"},
      {.argument = "sub/../tune.ay", .base = "sub/../tune", .prefix = "sub", .input = "tune.ay"},
      // From the work folder this would write into the scratch root; a scene
      // of its own runs it from a folder inside.
      {.argument = "../tune.ay", .base = "../tune", .prefix = "../", .input = nullptr},
      {.argument = "x..", .base = "x.", .prefix = "x.", .input = nullptr},
  };
  return cases;
}

}  // namespace fixture
