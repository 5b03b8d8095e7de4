/*
 * Checks how AudioEffectX allocates, copies and frees speaker arrangements through a pointer the
 * caller holds. Allocating and matching replace what that pointer names, and deallocating sets it
 * to null. Speakers are reached through speakerAt, because the channel count may exceed the eight
 * the record declares.
 */
#include "platform/vst2/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quillon::vst2 {
namespace {

TEST(Vst2SpeakerArrangementTest, AllocatesZeroedSpeakersForAnyChannelCount) {
  // 0 has no speaker at all, 8 fills the declared array and 9 is the first count beyond it.
  for (std::int32_t channels : {0, 1, 8, 9, 12}) {
    VstSpeakerArrangement* arrangement = nullptr;
    ASSERT_TRUE(AudioEffectX::allocateArrangement(&arrangement, channels));
    EXPECT_EQ(arrangement->numChannels, channels);
    EXPECT_EQ(arrangement->type, 0);
    for (std::int32_t i = 0; i < channels; ++i) {
      VstSpeakerProperties& speaker = speakerAt(*arrangement, static_cast<std::size_t>(i));
      EXPECT_EQ(speaker.type, 0);
      EXPECT_EQ(speaker.name[0], 0);
      speaker.azimuth = 1.0f;  // every speaker is ours to write (the sanitizers watch)
    }
    EXPECT_TRUE(AudioEffectX::deallocateArrangement(&arrangement));
    EXPECT_EQ(arrangement, nullptr);
  }
}

TEST(Vst2SpeakerArrangementTest, NegativeChannelCountFailsAndFreesTheOld) {
  VstSpeakerArrangement* arrangement = nullptr;
  ASSERT_TRUE(AudioEffectX::allocateArrangement(&arrangement, 2));
  EXPECT_FALSE(AudioEffectX::allocateArrangement(&arrangement, -1));
  // Null after the failure, so the caller holds no dangling pointer.
  EXPECT_EQ(arrangement, nullptr);
}

TEST(Vst2SpeakerArrangementTest, MatchCopiesTypeAndEverySpeakerBeyondTheDeclaredEight) {
  VstSpeakerArrangement* from = nullptr;
  VstSpeakerArrangement* to = nullptr;
  ASSERT_TRUE(AudioEffectX::allocateArrangement(&from, 12));
  // Starting with two speakers forces the match to make room for 12.
  ASSERT_TRUE(AudioEffectX::allocateArrangement(&to, 2));
  from->type = kSpeakerArrUserDefined;
  for (std::size_t i = 0; i < 12; ++i)
    std::strcpy(speakerAt(*from, i).name, std::to_string(i).c_str());

  ASSERT_TRUE(AudioEffectX::matchArrangement(&to, from));
  EXPECT_EQ(to->type, kSpeakerArrUserDefined);
  EXPECT_EQ(to->numChannels, 12);
  for (std::size_t i = 0; i < 12; ++i)
    EXPECT_EQ(std::string(speakerAt(*to, i).name), std::to_string(i));

  // Source and target are one block here, so freeing the target before copying would destroy the
  // source.
  EXPECT_TRUE(AudioEffectX::matchArrangement(&to, to));  // matching itself keeps it
  EXPECT_EQ(to->numChannels, 12);
  EXPECT_FALSE(AudioEffectX::matchArrangement(&to, nullptr));

  AudioEffectX::deallocateArrangement(&from);
  AudioEffectX::deallocateArrangement(&to);
}

}  // namespace
}  // namespace quillon::vst2
