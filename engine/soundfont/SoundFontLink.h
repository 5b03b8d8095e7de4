#pragma once
// The hand-over between a SoundFont module's document (GUI thread) and its DSP objects (audio
// thread): the document's current bank, its channel table and the ROM flag the DSP side reports.
//
// A bank is loaded whole on the GUI thread and published; a DSP object takes one hold of the
// current bank when it opens or is told the file changed, and gives it back when it takes
// another or goes. The audio thread only counts holds: a bank is freed on the GUI thread, by
// FreeUnused or with the link, once nobody holds it and it is neither current nor the bank
// published just before (an Acquire may have read that one before the last Publish).
//
// The channel table is what the document wants selected; a DSP object applies it to its bank on
// the audio thread (soundfont_notice::kSelection), so a channel never changes tables while a note
// looks one up.
//
// Threads: Publish, FreeUnused and the document's accessors on the GUI thread; Acquire, Release,
// TableEntry and the ROM flag on any thread, lock-free and without allocation.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module/ModuleLink.h"
#include "engine/soundfont/SoundFontBank.h"

namespace quillon {

// What a SoundFont module's document tells its DSP objects: the channel table changed, the file
// changed.
namespace soundfont_notice {
inline constexpr std::int32_t kSelection = 1;
inline constexpr std::int32_t kFile = 9;
}  // namespace soundfont_notice

class SoundFontLink : public ModuleLink {
 public:
  struct Hold {
    std::unique_ptr<SoundFontBank> bank;
    std::atomic<std::int32_t> holders{0};
  };

  SoundFontLink();

  // GUI thread: `bank` (null: none) becomes current; then FreeUnused.
  void Publish(std::unique_ptr<SoundFontBank> bank);
  // GUI thread: frees the banks nobody holds, except the current and the one before it.
  void FreeUnused();
  // GUI thread: the current bank (null: none).
  SoundFontBank* Current() const;
  std::size_t BankCount() const { return holds_.size(); }

  // Any thread: the current bank with one more hold, or null.
  Hold* Acquire();
  // Any thread: one hold given back (null is ignored); never frees.
  static void Release(Hold* hold);

  // The document's table, written on the GUI thread, read by the DSP side.
  void SetTableEntry(std::int32_t channel, SoundFontBank::ChannelSelection entry);
  SoundFontBank::ChannelSelection TableEntry(std::int32_t channel) const;

  // The DSP side's selections after it applied a change, for the document to show.
  void ReportSelections(const SoundFontBank& bank);
  SoundFontBank::ChannelSelection Reported(std::int32_t channel) const;

  // Set by the DSP side (its first clone) when the last note asked for a ROM sample.
  std::atomic<std::int32_t> romFlag{0};
  // The channel the document shows and edits; the DSP side's "Bank" and "Patch" pins select it.
  std::atomic<std::int32_t> selectedChannel{0};

 private:
  std::vector<std::unique_ptr<Hold>> holds_;  // oldest first
  std::atomic<Hold*> current_{nullptr};
  Hold* previous_ = nullptr;
  std::atomic<std::int32_t> acquiring_{0};
  std::array<std::atomic<std::uint32_t>, SoundFontBank::kChannels> table_;
  std::array<std::atomic<std::uint32_t>, SoundFontBank::kChannels> reported_;
};

}  // namespace quillon
