#include "modules/control/MidiTakeRepair.h"

#include <array>
#include <span>
#include <vector>

#include "modules/control/StandardMidiFile.h"

namespace quillon {
namespace {

constexpr std::int64_t kReadChunk = 64 * 1024;
constexpr std::int64_t kLongestTrack = 0xFFFFFFFFll;
constexpr auto kEndBytes = static_cast<std::int64_t>(kSmfEndOfTrack.size());

// The whole events from the headers on: where they end, where the last two began (0 for none),
// and whether the last is an end of track.
struct Events {
  std::int64_t end = kSmfHeaderBytes;
  std::array<std::int64_t, 2> lastStarts{};
  bool ended = false;
};

Events ScanEvents(const platform::File& file) {
  Events events;
  std::vector<std::uint8_t> chunk(kReadChunk);
  for (;;) {
    const std::int64_t got =
        std::max<std::int64_t>(file.ReadAt(events.end, chunk.data(), kReadChunk), 0);
    std::int64_t at = 0;
    while (!events.ended) {
      const std::span<const std::uint8_t> rest(chunk.data() + at,
                                               static_cast<std::size_t>(got - at));
      const auto n = static_cast<std::int64_t>(SmfEventBytes(rest));
      // Room for an end of track after it, within what a track length counts.
      if (n == 0 || events.end + at + n - kSmfHeaderBytes + kEndBytes > kLongestTrack) break;
      events.lastStarts = {events.lastStarts[1], events.end + at};
      events.ended = SmfIsEndOfTrack(rest.first(static_cast<std::size_t>(n)));
      at += n;
    }
    events.end += at;
    // Stopped by the end of the file or a byte no event continues, not by the chunk's end.
    if (events.ended || at == 0 || got < kReadChunk || got - at >= kSmfMaxEventBytes) return events;
  }
}

}  // namespace

platform::LeftoverRepair RepairMidiTake(platform::File& file) {
  using platform::LeftoverRepair;
  std::array<std::uint8_t, kSmfHeaderBytes> headers{};
  if (file.ReadAt(0, headers.data(), kSmfHeaderBytes) != kSmfHeaderBytes)
    return LeftoverRepair::notOurs;
  const std::int64_t size = file.Size();
  Events events = ScanEvents(file);
  if (headers != SmfHeaders(0)) {
    const bool finished = file.IsMarkedWhole() && events.ended && events.end == size &&
                          headers == SmfHeaders(static_cast<std::uint32_t>(size - kSmfHeaderBytes));
    return finished ? LeftoverRepair::whole : LeftoverRepair::notOurs;
  }
  if (events.end == kSmfHeaderBytes) return LeftoverRepair::empty;
  // A crash from here on leaves a file the next recovery knows, whichever headers it holds; a file
  // that cannot take the mark is left as it is for a later start.
  if (!file.MarkWhole()) return LeftoverRepair::notOurs;
  std::int64_t end = events.end;
  if (!events.ended) {
    const auto endOfTrack = [&] { return file.WriteAt(end, kSmfEndOfTrack.data(), kEndBytes); };
    if (!endOfTrack()) {
      // No room after the events: the end of track takes the place of the last ones.
      for (const std::int64_t start : {events.lastStarts[1], events.lastStarts[0]})
        if (end + kEndBytes > size && start > 0) end = start;
      if (end == kSmfHeaderBytes) return LeftoverRepair::empty;
      if (end + kEndBytes > size || !endOfTrack()) return LeftoverRepair::notOurs;
    }
    end += kEndBytes;
  }
  headers = SmfHeaders(static_cast<std::uint32_t>(end - kSmfHeaderBytes));
  return file.Truncate(end) && file.WriteAt(0, headers.data(), kSmfHeaderBytes)
             ? LeftoverRepair::whole
             : LeftoverRepair::notOurs;
}

}  // namespace quillon
