/*
 * Parses the values of tunplay's command-line options into a PlayRequest, one Take function per
 * option. Each function either stores what it parsed and returns nothing, or returns a message
 * that names the option and quotes the value it refused. Whole numbers go through WholeNumber,
 * lengths through a fixed-point parse of their own, and stereo and mute through exact name
 * matches.
 */
#include "play/play_request.h"

#include <charconv>

namespace play {
namespace {

// The longest a song may be asked to play: what a WAV file of 44,100 Hz
// stereo holds is some 6.7 hours; a day bounds the arithmetic for any rate.
constexpr std::uint64_t kMostMilliseconds = std::uint64_t{24} * 3600 * 1000;

// Accepts only text that from_chars consumes to its end and that lies within [least, most]. "12x",
// an empty string, a leading '+' or space, and any value too large for int are all refused.
std::optional<int> WholeNumber(std::string_view text, int least, int most) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

std::string Quoted(std::string_view value) {
  std::string quoted = "'";
  quoted += value;
  quoted += '\'';
  return quoted;
}

}  // namespace

std::optional<std::string> TakeSong(std::string_view value, PlayRequest& request) {
  const std::optional<int> song = WholeNumber(value, 0, 255);
  // Whether the file really has this many songs is checked only after it is read, in RunTunplay.
  if (!song) return "--song takes a song's number from 0 to 255, not " + Quoted(value);
  request.song = song;
  return std::nullopt;
}

// Seconds, with up to three decimals: "90", "2.5", "0.125".
std::optional<std::string> TakeLength(std::string_view value, PlayRequest& request) {
  const std::string wrong =
      "--length takes seconds (such as 90 or 2.5, at most a day), not " + Quoted(value);
  // Splits at the first '.'; in "1.2.3" the fraction is "2.3", which the digit check then refuses.
  const std::size_t point = value.find('.');
  const std::string_view whole = value.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : value.substr(point + 1);
  // Refused here: no digits before the point (".5"), more than three decimals, or a bare trailing
  // point ("2.").
  if (whole.empty() || fraction.size() > 3 ||
      (point != std::string_view::npos && fraction.empty())) {
    return wrong;
  }
  std::uint64_t seconds = 0;
  for (char digit : whole) {
    // Stopping once seconds passes the day's milliseconds keeps both seconds * 10 and the * 1000
    // below from overflowing 64 bits; the real bound is checked afterwards.
    if (digit < '0' || digit > '9' || seconds > kMostMilliseconds) return wrong;
    seconds = seconds * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  std::uint64_t milliseconds = seconds * 1000;
  // The first decimal counts hundreds of milliseconds. "2.5" gives 2000 + 5 * 100 = 2500, and
  // "0.125" gives 100 + 20 + 5 = 125.
  std::uint64_t scale = 100;
  for (char digit : fraction) {
    if (digit < '0' || digit > '9') return wrong;
    milliseconds += static_cast<std::uint64_t>(digit - '0') * scale;
    scale /= 10;
  }
  // "86400" is just allowed, while "86400.001" is refused.
  if (milliseconds > kMostMilliseconds) return wrong;
  request.length_milliseconds = milliseconds;
  return std::nullopt;
}

std::optional<std::string> TakeRate(std::string_view value, PlayRequest& request) {
  const std::optional<int> rate = WholeNumber(value, kLeastRate, kMostRate);
  if (!rate) {
    return "--rate takes a sample rate from " + std::to_string(kLeastRate) + " to " +
           std::to_string(kMostRate) + " Hz, not " + Quoted(value);
  }
  request.sound.rate = *rate;
  return std::nullopt;
}

std::optional<std::string> TakeStereo(std::string_view value, PlayRequest& request) {
  // The match is exact and case-sensitive, so "ABC" is refused.
  if (value == "abc") {
    request.sound.stereo = Stereo::kAbc;
  } else if (value == "acb") {
    request.sound.stereo = Stereo::kAcb;
  } else if (value == "mono") {
    request.sound.stereo = Stereo::kMono;
  } else {
    return "--stereo takes abc, acb or mono, not " + Quoted(value);
  }
  return std::nullopt;
}

// Voices by name, separated by commas: "a", "b,c", "beeper".
std::optional<std::string> TakeMute(std::string_view value, PlayRequest& request) {
  // Empty names ("a,,b", a leading or trailing comma, or an empty value) are refused. Repeats such
  // as "a,a" are accepted. Voices named before a bad name stay muted in the request even though a
  // message is returned.
  std::string_view rest = value;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    if (name == "a") {
      request.sound.muted[kVoiceA] = true;
    } else if (name == "b") {
      request.sound.muted[kVoiceB] = true;
    } else if (name == "c") {
      request.sound.muted[kVoiceC] = true;
    } else if (name == "beeper") {
      request.sound.muted[kVoiceBeeper] = true;
    } else {
      return "--mute takes voices a, b, c and beeper, separated by commas, not " + Quoted(value);
    }
    if (comma == std::string_view::npos) return std::nullopt;
    rest = rest.substr(comma + 1);
  }
}

}  // namespace play
