/*
 * Turns the offline renderer's command line into an OfflineCommand, or into a message saying what
 * is wrong with it. ParseOfflineArguments looks for help, takes the two file names, feeds the rest
 * to ApplyFlag as pairs of flag and value, and ends with the checks that compare several settings.
 * Those come last because the flags may stand in any order, so rate and length are final only
 * then. OutputProblem is separate: it asks the file system, which the parsing does not touch.
 */
#include "tools/offline/OfflineArguments.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <system_error>

#include "engine/master/SampleRateRange.h"

namespace quillon::tools {
namespace {

// The limits named here are repeated in ApplyFlag and ParseNote, so a change to one has to be made
// in the other.
constexpr const char* kHelp =
    "usage: quillon_offline PLUGIN OUT.wav [flags]\n"
    "Renders PLUGIN (a VST 2 .so, for example a bundled project) offline into OUT.wav, 32-bit\n"
    "float, one channel per plug-in output. A bundled project the plug-in would not play (for\n"
    "example one with a feedback path, on which its engine stays stopped) is refused with the\n"
    "reason, and nothing is written.\n"
    "  --rate HZ            sample rate, 8000 to 768000 (default 44100)\n"
    "  --block FRAMES       frames per process call, 1 to 65536 (default 512)\n"
    "  --seconds S          length of the render, at least one frame and up to 3600\n"
    "                       (default 2)\n"
    "  --tone HZ            a sine at 0.25 into every input (default: silent inputs)\n"
    "  --note START,LENGTH,NOTE[,VELOCITY]\n"
    "                       a note on channel 1: START (before the end of the render) and\n"
    "                       LENGTH in seconds, NOTE 0 to 127\n"
    "                       (60 is middle C), VELOCITY 1 to 127 (default 100); repeatable\n"
    "  --midi FILE.mid      plays a Standard MIDI File (format 0 or 1) from the start\n"
    "  --help               prints this text\n";

// The whole text must be the number: "2s" stops at the "s" and is refused, and so is an empty
// text. from_chars also reads "inf" and "nan", which the last test keeps out.
bool ParseNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// A number too large for 32 bits comes back as an error in ec, so it is refused and does not wrap.
// "1.5" stops at the point and is refused too.
bool ParseInteger(const std::string& text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// START,LENGTH,NOTE[,VELOCITY]
bool ParseNote(const std::string& text, NoteSpec& note, std::string& error) {
  // Begins with one empty field, and each comma opens another, so gaps are kept: "1,,60" gives
  // three fields, and the empty second one then fails as a number.
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  // The field count is tested first, which keeps the indexes after it in range. With three fields
  // the velocity stays at NoteSpec's default.
  if (fields.size() < 3 || fields.size() > 4 || !ParseNumber(fields[0], note.start) ||
      !ParseNumber(fields[1], note.length) || !ParseInteger(fields[2], note.note) ||
      (fields.size() == 4 && !ParseInteger(fields[3], note.velocity))) {
    error = "--note " + text + ": expected START,LENGTH,NOTE[,VELOCITY]";
    return false;
  }
  if (note.start < 0.0 || note.length <= 0.0) {
    error = "--note " + text + ": START must be 0 or more and LENGTH above 0 seconds";
  } else if (note.note < 0 || note.note > 127) {
    error = "--note " + text + ": NOTE must be 0 to 127";
  } else if (note.velocity < 1 || note.velocity > 127) {
    error = "--note " + text + ": VELOCITY must be 1 to 127";
  }
  // The message doubles as the result, so `error` must be empty on entry; only the range checks
  // above set it by this point.
  return error.empty();
}

// The shortest text that reads back as `seconds` ("2", "0.25").
std::string FormatSeconds(double seconds) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
  // to_chars writes no terminating NUL, so the end pointer sets the length. The shortest form of a
  // double takes at most 24 characters, so the buffer is large enough.
  return std::string(text, end);
}

bool InRange(double value, double low, double high) { return value >= low && value <= high; }

// The flags ApplyFlag takes, each with a value.
constexpr std::string_view kFlags[] = {"--rate", "--block", "--seconds",
                                       "--tone", "--note",  "--midi"};

std::string UnknownFlag(const std::string& flag) {
  return "unknown flag " + flag + " (see --help)";
}

// One flag and its value into `command`; false with `error` set when the value is bad.
bool ApplyFlag(const std::string& flag, const std::string& value, OfflineCommand& command,
               std::string& error) {
  RenderOptions& o = command.options;
  // Returns false so that it can close an `||` chain: it runs only when parsing or the range test
  // before it has failed. The `&&` in those chains keeps the range test from judging a value that
  // was not parsed.
  const auto bad = [&](const char* expected) {
    error = flag + " " + value + ": expected " + expected;
    return false;
  };
  if (flag == "--rate")
    return (ParseNumber(value, o.sampleRate) && IsEngineSampleRate(o.sampleRate)) ||
           bad("a sample rate from 8000 to 768000");
  if (flag == "--block")
    return (ParseInteger(value, o.blockSize) && InRange(o.blockSize, 1, 65536)) ||
           bad("a block size from 1 to 65536 frames");
  if (flag == "--seconds")
    return (ParseNumber(value, o.seconds) && o.seconds > 0.0 && o.seconds <= 3600.0) ||
           bad("a length above 0 and up to 3600 seconds");
  if (flag == "--tone")
    return (ParseNumber(value, o.inputToneHz) && o.inputToneHz > 0.0) ||
           bad("a frequency above 0 Hz");
  if (flag == "--note") {
    NoteSpec note;
    if (!ParseNote(value, note, error)) return false;
    // Notes add up in the order given, which the last check in ParseOfflineArguments relies on.
    // The other flags overwrite, so the last one given counts.
    command.notes.push_back(note);
    return true;
  }
  if (flag == "--midi") {
    command.midiFile = value;
    return true;
  }
  error = UnknownFlag(flag);
  return false;
}

// The frames a render of `seconds` holds, as the render counts them.
std::int64_t Frames(double seconds, double sampleRate) {
  // Rounds to the nearest frame: at 44100 Hz, 0.00001 s is 0.441 frames and counts as 0, while
  // 0.00002 s is 0.882 and counts as 1.
  return std::llround(seconds * sampleRate);
}

}  // namespace

const char* OfflineHelp() { return kHelp; }

std::optional<OfflineCommand> ParseOfflineArguments(const std::vector<std::string>& args,
                                                    std::string& error) {
  OfflineCommand command;
  // Help wins wherever it stands, even among arguments that would be refused. The command returned
  // then has neither plug-in nor output set.
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") {
      command.help = true;
      return command;
    }
  if (args.size() < 2 || args[0].starts_with("--") || args[1].starts_with("--")) {
    error = "expected PLUGIN and OUT.wav before any flag (see --help)";
    return std::nullopt;
  }
  command.options.plugin = args[0];
  command.output = args[1];
  // The argument after a flag is its value whatever it looks like: in "--rate --block 64",
  // "--block" is taken as the rate and refused.
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      // A last argument without a partner is either a known flag lacking its value or something
      // unknown, and kFlags tells the two messages apart. A new flag therefore goes into that list
      // as well as into ApplyFlag.
      error = std::ranges::find(kFlags, args[i]) == std::end(kFlags)
                  ? UnknownFlag(args[i])
                  : args[i] + " needs a value (see --help)";
      return std::nullopt;
    }
    if (!ApplyFlag(args[i], args[i + 1], command, error)) return std::nullopt;
  }
  // A render without a frame, or a note that starts at or after the end, is never heard: a file
  // without it would pass for what was asked. (A note that starts inside and runs past the end is
  // heard, and kept.)
  const RenderOptions& o = command.options;
  if (Frames(o.seconds, o.sampleRate) < 1) {
    error = "--seconds " + FormatSeconds(o.seconds) + ": shorter than one frame at " +
            FormatSeconds(o.sampleRate) + " Hz, so nothing would be rendered";
    return std::nullopt;
  }
  // Counts only the "--note" pairs and so keeps step with command.notes. Walking the arguments
  // again lets the message quote the note as it was typed.
  std::size_t note = 0;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (args[i] != "--note") continue;
    // Compared in whole frames, not seconds: in 2 s at 44100 Hz (88200 frames), a start of 1.99999
    // s is 88199.559, rounds to 88200 and is refused.
    if (Frames(command.notes[note++].start, o.sampleRate) >= Frames(o.seconds, o.sampleRate)) {
      error = "--note " + args[i + 1] + ": starts at or after the end of the render (--seconds " +
              FormatSeconds(o.seconds) + "), so it would not be heard";
      return std::nullopt;
    }
  }
  return command;
}

// Only looks, without creating or opening the output; an empty result means that none of these
// problems was found.
std::string OutputProblem(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return path.string() + " is a folder";
  // A bare name such as "out.wav" has an empty parent path, which is no directory, so the current
  // folder stands in for it.
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, ec))
    return "the folder " + folder.string() + " does not exist";
  const bool exists = std::filesystem::exists(path, ec);
  // An existing file needs write permission itself; for a new one the folder needs it, since the
  // file's entry is made there.
  if (::access(exists ? path.c_str() : folder.c_str(), W_OK) != 0)
    return "no permission to write " + path.string();
  return {};
}

}  // namespace quillon::tools
