/*
 * Hosts a plug-in and pulls a fixed length of audio out of it block by block. NotesToMessages
 * turns notes in seconds into messages stamped with frames; Render takes such messages inside its
 * options, refuses bad options and unplayable projects before loading anything, then loads,
 * starts, runs and closes the host. Messages have to be in frame order when the block loop starts,
 * because one index walks them once from front to back.
 */
#include "tools/offline/OfflineRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/master/SampleRateRange.h"
#include "engine/midi/MidiStatus.h"
#include "hosting/vst2host/Vst2Host.h"
#include "plugin/project/CQuillonDocBase.h"
#include "plugin/project/ProjectCheck.h"
#include "tools/bundle/PluginFileCheck.h"

namespace quillon::tools {
namespace {

constexpr std::int32_t kMaxBlockSize = 1 << 16;
constexpr double kMaxSeconds = 3600.0;

// `kind` needs its low four bits clear, since the channel is merged into them. The channel wraps
// while the other two values are clamped: channel 17 goes out as 1, but note 130 as 127.
std::vector<std::uint8_t> ChannelMessage(std::uint8_t kind, const NoteSpec& n,
                                         std::int32_t velocity) {
  return {static_cast<std::uint8_t>(kind | (n.channel & 0x0F)),
          static_cast<std::uint8_t>(std::clamp(n.note, 0, 127)),
          static_cast<std::uint8_t>(std::clamp(velocity, 0, 127))};
}

// Why the project a bundle of quillon.so carries would not play, as the bundler checks it (a
// feedback path leaves the engine stopped: its silence would pass for a render); empty for any
// other plug-in, or one that carries no project (it says so itself when loaded).
std::string BundledProjectRefusal(const std::filesystem::path& plugin) {
  if (!NotQuillonPlugin(plugin).empty()) return {};
  const std::optional<std::vector<std::uint8_t>> project = ReadBundledProject(plugin);
  return project ? CheckProject(*project).refusal : std::string();
}

}  // namespace

std::vector<TimedMessage> NotesToMessages(const std::vector<NoteSpec>& notes, double sampleRate) {
  std::vector<TimedMessage> out;
  for (const NoteSpec& n : notes) {
    // Both ends are rounded from absolute times, so errors do not add up along a sequence. At
    // 44100 Hz a note at 0.5 s lasting 0.25 s starts at frame 22050 and ends at 33075.
    out.push_back(
        {std::llround(n.start * sampleRate), ChannelMessage(midi::kNoteOn, n, n.velocity)});
    out.push_back(
        {std::llround((n.start + n.length) * sampleRate), ChannelMessage(midi::kNoteOff, n, 0)});
  }
  // Stable, because the list order decides ties: a note whose length rounds to nothing still gets
  // its note-on before its note-off.
  std::stable_sort(out.begin(), out.end(),
                   [](const TimedMessage& a, const TimedMessage& b) { return a.frame < b.frame; });
  return out;
}

std::optional<WavData> Render(RenderOptions options, std::string& error) {
  // The length test is written as a negated range so that NaN, which fails both comparisons, is
  // refused too.
  if (!IsEngineSampleRate(options.sampleRate) || options.blockSize < 1 ||
      options.blockSize > kMaxBlockSize ||
      !(options.seconds > 0.0 && options.seconds <= kMaxSeconds)) {
    error = "the sample rate, block size or length is out of range";
    return std::nullopt;
  }
  if (const std::string refusal = BundledProjectRefusal(options.plugin); !refusal.empty()) {
    error = options.plugin.string() + ": its project does not play: " + refusal;
    return std::nullopt;
  }
  hosting::HostOptions hostOptions;
  hostOptions.sampleRate = options.sampleRate;
  hostOptions.blockSize = options.blockSize;
  hostOptions.processLevel = vst2::kVstProcessLevelOffline;
  hosting::Vst2Host host(hostOptions);
  if (!host.load(options.plugin)) {
    error = host.error();
    return std::nullopt;
  }
  // A project with no audio wired out gives nothing to render: an empty file would pass for a
  // render.
  if (host.effect()->numOutputs < 1) {
    error = options.plugin.string() +
            ": the project has no outputs (no audio output of its top structure is wired), so "
            "there is nothing to render";
    return std::nullopt;
  }
  host.start();
  // Callers may append one source after another, as the command line does with notes and then a
  // MIDI file, so the list can arrive out of order. Being stable, the sort keeps the notes ahead
  // of file messages on the same frame. `options` is a by-value copy, so the caller's list is
  // untouched.
  std::stable_sort(options.midi.begin(), options.midi.end(),
                   [](const TimedMessage& a, const TimedMessage& b) { return a.frame < b.frame; });
  const auto total = static_cast<std::int64_t>(std::llround(options.seconds * options.sampleRate));
  WavData wav;
  wav.channels = host.effect()->numOutputs;
  wav.sampleRate = static_cast<std::int32_t>(std::lround(options.sampleRate));
  wav.samples.reserve(static_cast<std::size_t>(total * std::max(wav.channels, 0)));
  const double phaseStep = 2.0 * std::numbers::pi * options.inputToneHz / options.sampleRate;
  std::size_t next = 0;
  for (std::int64_t at = 0; at < total; at += options.blockSize) {
    // The last block may be short: 1000 frames in blocks of 512 run as 512 and then 488.
    const auto frames =
        static_cast<std::int32_t>(std::min<std::int64_t>(options.blockSize, total - at));
    hosting::AudioBlock block = host.makeBlock(frames);
    // The phase comes from the absolute frame `at + j`, not from the position in the block, so the
    // sine runs on without a jump at block borders.
    for (auto& channel : block.inputs)
      for (std::int32_t j = 0; j < frames; ++j)
        channel[j] = options.inputToneHz > 0.0
                         ? options.inputToneLevel *
                               static_cast<float>(std::sin(phaseStep * static_cast<double>(at + j)))
                         : 0.0f;
    std::vector<hosting::MidiEvent> events;
    // `next` outlives the block, so a message is handed over once, with its offset inside the
    // block. With blocks of 512, frame 700 falls in the second block at offset 188. A negative
    // frame is moved to the start of the first block, and messages at or beyond `total` are not
    // sent.
    for (; next < options.midi.size() && options.midi[next].frame < at + frames; ++next)
      events.push_back(
          {static_cast<std::int32_t>(std::max<std::int64_t>(options.midi[next].frame - at, 0)),
           options.midi[next].bytes});
    host.run(block, events);
    for (std::int32_t j = 0; j < frames; ++j)
      for (const auto& channel : block.outputs) wav.samples.push_back(channel[j]);
  }
  host.close();
  return wav;
}

}  // namespace quillon::tools
