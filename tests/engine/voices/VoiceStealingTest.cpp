// Which voice a note gets: free voices, stealing in each mode by score, pending notes.
// 44100 Hz: a held voice scores min(age in s, 1) + 1 - velocity/128, a released one its time since
// release in s + the voices of its key (overlap only) + 1 - velocity/128.
#include <gtest/gtest.h>

#include "tests/engine/voices/VoiceFixture.h"

namespace quillon::test {
namespace {

class VoiceStealing : public testing::TestWithParam<NoteScenario> {};

TEST_P(VoiceStealing, LeavesTheVoicesOfEachRow) { PlayScenario(GetParam()); }

const NoteScenario kScenarios[] = {
    {"SoftStealReusesTheVoiceOfTheKeyThenStealsTheOldestHeld",
     kSoftSteal,
     2,
     1,
     {
         {0, 'n', 60, 64, "60 - -"},
         {10, 'n', 64, 64, "60 64 -"},
         {20, 'n', 60, 64, "60 64 -"},    // same key: voice 0 again, not counted
         {30, 'n', 67, 64, "60 64x 67"},  // 3 voices > 2: 64 (struck at 10) is older than 60 (20)
     }},
    {"HardStealCutsTheVoiceOfTheKeyAndPlaysOnAFreeOneOrWaits",
     kHardSteal,
     2,
     1,
     {
         {0, 'n', 60, 64, "60 - -"},
         {10, 'n', 60, 64, "60x 60 -"},
         {20, 'n', 64, 64, "60x 60 64"},
         {30, 'n', 64, 64, "60x 60 64x"},  // no free voice: the new 64 is pending
         {40, 'S', 0, 0, "64 60 64x"},     // voice 0 fell silent: the pending 64 starts there
     }},
    {"ModeThreeIsHardSteal",
     3,
     2,
     1,
     {
         {0, 'n', 60, 64, "60 - -"},
         {10, 'n', 60, 64, "60x 60 -"},
     }},
    {"OverlapReleasesTheHeldVoiceOfTheKeyAndStealsKeysWithSeveralVoicesFirst",
     kOverlap,
     3,
     0,
     {
         {0, 'n', 60, 64, "60 - -"},
         {1000, 'n', 62, 64, "60 62 -"},
         {2000, 'o', 62, 0, "60 62r -"},
         {3000, 'n', 60, 64, "60r 62r 60"},
         // 60 released at 3000: 100/44100 + 2 voices of 60 + 0.5 beats 62 released at 2000:
         // 1100/44100 + 1 + 0.5. No voice left free: 64 waits.
         {3100, 'n', 64, 64, "60x 62r 60"},
     }},
    {"SofterNotesAreStolenBeforeOlderLouderOnes",
     kSoftSteal,
     2,
     1,
     {
         {0, 'n', 60, 127, "60 - -"},    // 200/44100 + 1/128 at the third note: 0.012
         {100, 'n', 62, 32, "60 62 -"},  // 100/44100 + 0.75: 0.752
         {200, 'n', 64, 64, "60 62x 64"},
     }},
    {"ANoteStruckAtTheSameSampleIsNeverStolenTheChordTakesAReserveVoice",
     kSoftSteal,
     1,
     1,
     {
         {0, 'n', 60, 64, "60 -"},
         {0, 'n', 62, 64, "60 62"},   // 2 voices > 1, but 60 is not a victim: 62 plays beside it
         {0, 'n', 64, 64, "60x 62"},  // no voice left: one of the chord is cut, 64 waits for it
         {5, 'o', 64, 0, "60x 62"},   // its key-up cancels it
         {9, 'o', 62, 0, "60x 62r"},
         {20, 'S', 0, 0, "f 62r"},  // nothing pending: nothing starts
     }},
    {"AReleasedVoiceIsStolenBeforeAHeldOneWhateverTheScores",
     kSoftSteal,
     2,
     0,
     {
         {0, 'n', 60, 127, "60 -"},
         {10, 'n', 62, 1, "60 62"},
         {20, 'o', 60, 0, "60r 62"},
         {21, 'n', 64, 64, "60x 62"},  // 1/44100 + 1/128 released beats 11/44100 + 127/128 held
     }},
    {"EachNoteFindingEveryVoiceBusyHasAVoiceEndingForIt",
     kSoftSteal,
     2,
     1,
     {
         {0, 'n', 60, 64, "60 - -"},
         {10, 'n', 62, 64, "60 62 -"},
         {20, 'n', 64, 64, "60x 62 64"},   // 3 > 2: the oldest goes, the reserve voice plays
         {30, 'n', 65, 64, "60x 62 64"},   // none free, one ending: 65 waits for voice 0
         {40, 'n', 67, 64, "60x 62x 64"},  // that one is 65's: 67 cuts the oldest for itself
         {50, 'C', 0, 0, "60x 62x 64"},
         // Voice 0 ends: the lowest pending key starts there. Voice 1 ends: 67 starts there, and
         // with it 3 > 2, so 64, the oldest struck before 67, goes.
         {60, 'S', 0, 0, "65 62x 64"},
         {70, 'S', 1, 0, "65 67 64x"},
     }},
    {"ANoteWithinThePolyphonyWaitsForASilentVoiceInsteadOfCuttingAPlayingOne",
     kSoftSteal,
     2,
     0,
     {
         {0, 'n', 60, 64, "60 -"},
         {10, 'n', 62, 64, "60 62"},
         {20, 'o', 62, 0, "60 62r"},
         {900, 'C', 1, 0, "60 62x"},    // 62 has gone silent: the monitor's first step
         {910, 'n', 64, 64, "60 62x"},  // 64 waits: 60 plays on
         {1000, 'S', 1, 0, "60 64"},    // the monitor's second step frees voice 1 for it
     }},
    {"WithNoVoiceEndingANoteFindingEveryVoiceBusyCutsOneToWaitFor",
     kSoftSteal,
     2,
     0,
     {
         {0, 'n', 60, 64, "60 -"},
         {10, 'n', 62, 64, "60 62"},
         {20, 'n', 64, 64, "60x 62"},  // 2 voices, both held: 60 goes, else 64 would wait forever
         {500, 'S', 0, 0, "64 62"},
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, VoiceStealing, testing::ValuesIn(kScenarios), ScenarioName());

}  // namespace
}  // namespace quillon::test
