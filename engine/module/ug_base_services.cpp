// The module base's messages to the GUI thread, shared tables and naming.
#include <cxxabi.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <typeinfo>

#include "engine/module/IModuleType.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/master/LookupTable.h"
#include "engine/master/SharedTable.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/module/ug_base.h"

#include <algorithm>
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

// The 33 rows of 8 taps take entries 0 to 263, and FillSineCTable also writes entry 264, so the
// table must be larger than rows times taps.
constexpr std::int32_t kSineCEntries = 320;
constexpr std::int32_t kSineCRows = 33;
constexpr std::int32_t kSineCTaps = 8;
// Pieces of one message's text at most (more are left out).
constexpr std::size_t kMaxMessagePieces = 6;

// typeid on a polymorphic reference gives the most derived type. The demangler's buffer comes from
// malloc and is freed here; if it fails, the mangled name is used.
std::u16string ClassNameOf(const ug_base& module) {
  const char* mangled = typeid(module).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  constexpr std::string_view kNamespace = "quillon::";
  if (name.starts_with(kNamespace)) name.erase(0, kNamespace.size());
  return platform::Utf8ToUtf16(name);
}

// cos²(πx/256) · sin(πx/32) / (πx/32), 1 at x = 0.
double WindowedSinc(int x) {
  // The limit of sin(a)/a; the division below would give 0/0, a NaN.
  if (x == 0) return 1.0;
  const double window = std::cos(std::numbers::pi * x / 256.0);
  const double arg = std::numbers::pi * x / 32.0;
  return window * window * std::sin(arg) / arg;
}

// Row i holds the taps for a position i/32 of the way between two samples, stored in reverse: k =
// 4 lands in column 3. In row 0 that is x = 0, so entry 3 is 1 and the others are zero but for
// rounding.
void FillSineCTable(float* t) {
  for (int i = 0; i < 32; ++i)
    for (int k = 0; k < kSineCTaps; ++k)
      t[8 * i + 7 - k] = static_cast<float>(WindowedSinc(i + 32 * (k - 4)));
  // Row 32 is row 0 moved on by one tap: the peak goes from column 3 to column 4 (entry 260), as i
  // = 32 would give.
  for (int k = 0; k < kSineCTaps; ++k) t[257 + k] = t[k];
  t[256] = 0.0f;
  // Scaling each row to a sum of 1 keeps the level of a constant signal the same at every
  // position.
  for (int row = 0; row < kSineCRows; ++row) {
    float* r = t + row * kSineCTaps;
    double sum = 0;
    for (int k = 0; k < kSineCTaps; ++k) sum += r[k];
    for (int k = 0; k < kSineCTaps; ++k) {
      const float v = static_cast<float>(r[k] / sum);
      // Subnormal values become 0, as arithmetic on them can be very slow.
      r[k] = std::fpclassify(v) == FP_SUBNORMAL ? 0.0f : v;
    }
  }
}

}  // namespace

// A braced argument prefers an initializer_list parameter, so this reaches the list overload and
// does not call itself.
void ug_base::MessageBoxToGui(std::u16string_view text, std::int32_t flags) {
  MessageBoxToGui({text}, flags);
}

void ug_base::MessageBoxToGui(std::initializer_list<std::u16string_view> text, std::int32_t flags) {
  // Before Open (the graph build, GUI thread) the name is composed here.
  std::u16string composed;
  std::u16string_view name = GetFirstClone()->openName_;
  // The pieces are views, so composed is declared outside this branch to keep its text alive
  // through the call below.
  if (name.empty()) name = composed = ModuleName();
  std::array<std::u16string_view, kMaxMessagePieces + 2> pieces{name, u" : "};
  std::size_t count = 2;
  for (const std::u16string_view piece : text)
    if (count < pieces.size()) pieces[count++] = piece;
  AudioMaster()->Shell()->MessageBoxFromDsp(TextPieces(pieces.data(), count), flags);
}

void ug_base::SendRefreshToGui() {
  WriteEmptyMessage(AudioMaster()->Shell()->GetDspToGuiStream(), Handle(), kMsgRefresh);
}

void ug_base::QueueGuiNotify(my_input_stream& stream) {
  std::int32_t code = 0;
  std::int32_t value = 0;
  stream >> code >> value;
  // Read once, so this module and the clones after it are notified at the same clock.
  const std::int64_t time = AudioMaster()->SubBlockEndClock();
  for (ug_base* m = this; m; m = m->NextClone())
    m->AddEvent(Events().Make(time, UET_UI_NOTIFY, code, value));
}

LookupTable* ug_base::AllocateSharedFloatTable(const std::u16string& name, std::int32_t sampleRate,
                                               std::int32_t size, bool create, bool allInstances) {
  return AudioMaster()->AllocateSharedTable(name, sampleRate, size, false, create, allInstances);
}

LookupTable* ug_base::AllocateSharedIntTable(const std::u16string& name, std::int32_t sampleRate,
                                             std::int32_t size, bool create, bool allInstances) {
  return AudioMaster()->AllocateSharedTable(name, sampleRate, size, true, create, allInstances);
}

std::int32_t ug_base::AllocateSharedMemory(const std::u16string& name, void** data,
                                           float sampleRate, std::int32_t bytes,
                                           bool* needsInitialising, bool allInstances) {
  *data = nullptr;
  *needsInitialising = false;
  // Rounds up to whole 4-byte entries, 10 bytes giving 3; the 64-bit sum keeps sizes near the
  // 32-bit limit from overflowing.
  const auto entries = static_cast<std::int32_t>((std::int64_t{bytes} + 3) / 4);
  LookupTable* table = AllocateSharedFloatTable(name, static_cast<std::int32_t>(sampleRate),
                                                entries, bytes > 0, allInstances);
  if (!table) return -1;
  *data = table->FloatData();
  // Asked again by its own filler: the fill is under way here, waiting would never end.
  if (std::find(tablesBeingFilled_.begin(), tablesBeingFilled_.end(), table) !=
      tablesBeingFilled_.end())
    return 0;
  const LookupTable::Claim claim = table->ClaimOrWait();
  if (claim == LookupTable::kFailed) {
    *data = nullptr;
    return -1;
  }
  // This caller has no call that ends its fill: its table becomes ready when the module opens.
  if (claim == LookupTable::kFill) tablesBeingFilled_.push_back(table);
  *needsInitialising = claim == LookupTable::kFill;
  return 0;
}

// Ends the fills claimed in AllocateSharedMemory, so it may run only once their data is written.
// Emptying the list makes a second call do nothing.
void ug_base::MarkFilledTablesReady() {
  for (LookupTable* table : tablesBeingFilled_) table->SetInitialised();
  tablesBeingFilled_.clear();
}

const float* ug_base::GetSineCTable(SharedTable& table) {
  table.Open(*this, {u"Sine-C Interpolation", kAnyRate, kSineCEntries},
             [](LookupTable& t) { FillSineCTable(t.FloatData()); });
  return table.Data();
}

// Falls back to the C++ class name when there is no module info. With handle 12, the name Osc
// becomes Osc[12].
std::u16string ug_base::ModuleName(bool withHandle) {
  std::u16string name = moduleInfo_ ? moduleInfo_->GetNameText() : ClassNameOf(*this);
  if (withHandle) {
    name += u'[';
    name += platform::Utf8ToUtf16(std::to_string(Handle()));
    name += u']';
  }
  return name;
}

}  // namespace quillon
