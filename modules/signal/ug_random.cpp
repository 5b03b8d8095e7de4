#include "modules/signal/ug_random.h"

#include <atomic>
#include <chrono>

namespace quillon {
namespace {
namespace random_module {

constexpr std::int32_t kOutput = 1;
constexpr std::int32_t kDefaultRamp = 4;
constexpr float kScale = 0.00003051851f;  // 1 / 32767 in single precision

// A Weyl sequence stepped by one atomic add, each step mixed by the splitmix64 finaliser (a
// bijection): every caller gets its own state, so threads never share a draw.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
std::atomic<std::uint64_t> gRandomState{
    Mix(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()))};

}  // namespace random_module
}  // namespace

std::int32_t NextRandom15() {
  const std::uint64_t state =
      random_module::gRandomState.fetch_add(random_module::kGolden, std::memory_order_relaxed) +
      random_module::kGolden;
  return static_cast<std::int32_t>(random_module::Mix(state) >> 49);
}

QUILLON_REGISTER_MODULE(ug_random, u"random", 148, 324, ModuleFlag::onStructure);

ug_random::ug_random() : output_(SmoothedOutput::kLinear, random_module::kDefaultRamp) {}

void ug_random::ListInterface(PinList& pins) {
  pins.BoolIn(u"Trigger in", &trigger_).Default(u"1").Flags(PinFlag::audioInputMark);
  pins.AudioOut(u"Output");
}

std::int32_t ug_random::Open() {
  ug_base::Open();
  output_.Open(Plug(random_module::kOutput));
  // Writes the starting 0 and sleeps, should no trigger ever come.
  SetProcessFunction(&ug_random::ProcessOutput);
  return 0;
}

void ug_random::Resume() {
  ug_base::Resume();
  output_.Resume();
}

void ug_random::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t) {
  if (!trigger_) return;
  output_.SetValueRamped(time, static_cast<float>(NextRandom15()) * random_module::kScale, 1);
  SetProcessFunction(&ug_random::ProcessOutput);
}

void ug_random::ProcessOutput(std::int32_t offset, std::int32_t count) {
  bool canSleep = true;
  output_.Process(offset, count, canSleep);
  if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
