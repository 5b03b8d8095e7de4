// The audio thread builds bars from a sequencer document while the GUI thread edits its patterns
// and song: every bar it gets is whole (events of the kinds a pattern makes, a sane length), and
// under ThreadSanitizer no read races an edit.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "document/modules/CDrumSeq.h"
#include "document/modules/CStepSeq2.h"

namespace quillon::test {
namespace {

// Audio-thread side: bars of the current pattern or the song's entries, checked as they come.
void ReadBars(const CPattSeq& doc, const std::atomic<bool>& stop, std::atomic<int>& faults,
              std::atomic<int>& bars) {
  MidiBar bar;
  for (std::int32_t n = 0; !stop.load() || n < 100; ++n) {
    const std::int32_t pattern =
        doc.SongMode() ? doc.SongEntry(n % PatternSource::kSongLength) : doc.CurrentPattern();
    bar.Clear();
    doc.FillBar(pattern, bar);
    bool whole = bar.length >= 0 && bar.length <= 6 * 33 + 1;
    for (std::size_t i = 0; i < bar.Size(); ++i) {
      const std::uint32_t status = bar.At(i).message & 0xF0;
      whole = whole && bar.At(i).delay >= 0 && (status == 0x90 || status == 0x80 || status == 0xB0);
    }
    faults += !whole;
    ++bars;
  }
}

template <class Edit>
void EditWhilePlaying(CPattSeq& doc, Edit edit) {
  std::atomic<bool> stop{false};
  std::atomic<int> faults{0}, bars{0};
  std::thread audio(ReadBars, std::cref(doc), std::cref(stop), std::ref(faults), std::ref(bars));
  for (std::int32_t k = 0; k < 3000; ++k) edit(k);
  stop = true;
  audio.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_GE(bars.load(), 100);
}

TEST(SequencerDocumentsThreadTest, BarsAreBuiltWholeWhileTheGuiThreadEditsDrumPatterns) {
  CDrumSeq doc;
  EditWhilePlaying(doc, [&](std::int32_t k) {
    doc.SetCurrentPattern(k % 40 - 2);
    doc.SetPatternLength(k % 33);
    doc.SetStep(k % 32, k % 32, static_cast<std::uint32_t>(k) * 2654435761u);
    doc.SetSong(k % 100, k % 35 - 2);
    doc.SetSongMode(k % 7 == 0);
    if (k % 97 == 0) doc.ClearPattern(true);
    if (k % 101 == 0) doc.CopyPattern(k % 32, 0, 31);
  });
}

TEST(SequencerDocumentsThreadTest, BarsAreBuiltWholeWhileTheGuiThreadEditsMelodicPatterns) {
  CStepSeq2 doc;
  EditWhilePlaying(doc, [&](std::int32_t k) {
    doc.SetCurrentPattern(k % 34);
    doc.SetPatternLength(k % 33);
    doc.SetStep(k % 32, (k * 7) % 32, {k % 200 - 50, k % 128, 1, k % 130, k % 3 == 0});
    doc.SetSongMode(k % 5 == 0);
    doc.SetSong(k % 100, k % 33);
    if (k % 89 == 0) doc.ClearPattern(false);
  });
}

}  // namespace
}  // namespace quillon::test
