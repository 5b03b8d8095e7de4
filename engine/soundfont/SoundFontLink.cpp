/*
 * Keeps the current bank behind an atomic pointer and counts who uses it, so banks can be swapped
 * on one thread while others read. Publish stores a new Hold in holds_, makes it current and then
 * calls FreeUnused, which drops what nobody counts any more. Acquire and Release only change
 * counters. Channel selections travel separately, each packed into one atomic word.
 */
#include "engine/soundfont/SoundFontLink.h"

#include <algorithm>

namespace quillon {
namespace {

// The cast to uint8 stops a negative program from spilling its sign into the upper bytes: program
// -1, bank 2, on 1 packs to 0x102FF, and Unpack turns 0xFF back into -1.
std::uint32_t Pack(SoundFontBank::ChannelSelection e) {
  return static_cast<std::uint8_t>(e.program) | std::uint32_t{e.bank} << 8 |
         std::uint32_t{e.on} << 16;
}

SoundFontBank::ChannelSelection Unpack(std::uint32_t v) {
  return {static_cast<std::int8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16)};
}

}  // namespace

SoundFontLink::SoundFontLink() {
  for (auto& entry : table_) entry.store(Pack({}));
  for (auto& entry : reported_) entry.store(Pack({}));
}

void SoundFontLink::Publish(std::unique_ptr<SoundFontBank> bank) {
  previous_ = current_.load();
  Hold* hold = nullptr;
  if (bank) {
    auto made = std::make_unique<Hold>();
    made->bank = std::move(bank);
    hold = made.get();
    holds_.push_back(std::move(made));
  }
  current_.store(hold);
  FreeUnused();
}

void SoundFontLink::FreeUnused() {
  // An Acquire in progress may have read a pointer it has not counted yet. Skipped banks stay in
  // holds_ until the next call.
  if (acquiring_.load() != 0) return;
  const Hold* current = current_.load();
  std::erase_if(holds_, [&](const std::unique_ptr<Hold>& hold) {
    return hold.get() != current && hold.get() != previous_ && hold->holders.load() == 0;
  });
}

SoundFontBank* SoundFontLink::Current() const {
  const Hold* hold = current_.load();
  return hold ? hold->bank.get() : nullptr;
}

SoundFontLink::Hold* SoundFontLink::Acquire() {
  // Must come before the load: FreeUnused sees either this mark or the finished hold.
  acquiring_.fetch_add(1);
  Hold* hold = current_.load();
  if (hold) hold->holders.fetch_add(1);
  acquiring_.fetch_sub(1);
  return hold;
}

void SoundFontLink::Release(Hold* hold) {
  if (hold) hold->holders.fetch_sub(1);
}

void SoundFontLink::SetTableEntry(std::int32_t channel, SoundFontBank::ChannelSelection entry) {
  if (channel >= 0 && channel < SoundFontBank::kChannels) table_[channel].store(Pack(entry));
}

SoundFontBank::ChannelSelection SoundFontLink::TableEntry(std::int32_t channel) const {
  return channel >= 0 && channel < SoundFontBank::kChannels ? Unpack(table_[channel].load())
                                                            : SoundFontBank::ChannelSelection{};
}

void SoundFontLink::ReportSelections(const SoundFontBank& bank) {
  for (std::int32_t ch = 0; ch < SoundFontBank::kChannels; ++ch)
    reported_[ch].store(Pack(bank.Channel(ch)));
}

SoundFontBank::ChannelSelection SoundFontLink::Reported(std::int32_t channel) const {
  return channel >= 0 && channel < SoundFontBank::kChannels ? Unpack(reported_[channel].load())
                                                            : SoundFontBank::ChannelSelection{};
}

}  // namespace quillon
