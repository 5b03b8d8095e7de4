/*
 * Open has the first clone make the curve table and gives its address to each clone. A new shape
 * text fills that table through whichever clone hears of it first, and the first clone's record of
 * the text spares the others the work. Text and input events both end in ChooseProcess, which
 * picks continuous shaping or a countdown to sleep. The two module types share all of this and
 * differ in their default text and in how FillTable reads it.
 */
#include "modules/signal/ug_wave_shaper.h"

#include <algorithm>
#include <new>

#include "engine/master/SharedTable.h"
#include "engine/text/Evaluator.h"
#include "engine/shapes/WaveShapeCurve.h"

namespace quillon {
namespace {

constexpr char16_t kIdentityPoints[] =
    u"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)"
    u"(4.0,4.0)(5.0,5.0)";
constexpr char16_t kDefaultFormula[] = u"5 * sin(x/PI)";

// FNV-1a over the code units and the length: which text a table was built from.
std::uint64_t TextHash(std::u16string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char16_t c : text) hash = (hash ^ c) * 0x100000001B3ull;
  return hash ^ text.size();
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_wave_shaper, u"WaveShaper", 447, 32829,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_wave_shaper2, u"WaveShaper2", 476, 303,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

ug_wave_shaper::ug_wave_shaper() { SetProcessFunction(&ug_base::SleepProcess); }

// Both types get the same four pins in the order of the Pin enum, which OnPlugStateChange relies
// on to tell events apart.
void ug_wave_shaper::ListPins(PinList& pins, std::u16string defaultShape) {
  pins.AudioIn(u"Signal In", &in_).Default(u"0").Flags(PinFlag::audioInputMark);
  pins.AudioOut(u"Signal Out", &out_);
  pins.BoolIn(u"Ignore Program Change", &ignoreProgramChange_)
      .Default(u"0")
      .Flags(PinFlag::minimised | PinFlag::isPrivate)
      .Notes(u"Prevents this control responding to patch changes from 'Patch Select' module");
  // The patch value: an input of the DSP side (the parameter sends each new text to it).
  pins.TextOut(u"shape", &curveText_)
      .Default(std::move(defaultShape))
      .Flags(PinFlag::invertedParameter | PinFlag::gui | PinFlag::isPrivate);
}

void ug_wave_shaper::ListInterface(PinList& pins) { ListPins(pins, kIdentityPoints); }
void ug_wave_shaper2::ListInterface(PinList& pins) { ListPins(pins, kDefaultFormula); }

float* ug_wave_shaper::OpenTable() {
  if (curve_) return curve_;
  const std::u16string name = u"ug_wave_shaper Curve " + [](std::int32_t handle) {
    const std::string digits = std::to_string(handle);
    return std::u16string(digits.begin(), digits.end());
  }(Handle());
  LookupTable* table = AllocateSharedFloatTable(name, kAnyRate, kWaveShapeEntries, true, false);
  // A table of any other size is refused, because filling and reading both assume
  // kWaveShapeEntries entries; the module then makes its own below.
  if (table && table->GetSize() == kWaveShapeEntries) {
    // Filled by the curve texts, on the audio thread; a table of an earlier graph keeps its curve.
    if (table->ClaimFill()) {
      std::fill_n(table->FloatData(), kWaveShapeEntries, 0.0f);
      table->SetInitialised();
    }
    curve_ = table->FloatData();
    return curve_;
  }
  // The first clone owns this table and the other clones only borrow its address, so it must
  // outlive their processing.
  ownTable_ = std::make_unique<ULookup>();
  ownTable_->SetSize(kWaveShapeEntries);
  // A failed allocation shows only in the size, and must stop here before the fill below writes to
  // the buffer.
  if (ownTable_->GetSize() != kWaveShapeEntries) throw std::bad_alloc();
  curve_ = ownTable_->FloatData();
  std::fill_n(curve_, kWaveShapeEntries, 0.0f);
  return curve_;
}

std::int32_t ug_wave_shaper::Open() {
  auto* first = static_cast<ug_wave_shaper*>(GetFirstClone());
  // Works in whatever order the clones are opened: the first call makes the table and later ones
  // return at once because its address is already set.
  first->OpenTable();
  curve_ = first->curve_;
  return ug_base::Open();
}

void ug_wave_shaper::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  if (plug->index == kShape) {
    auto* first = static_cast<ug_wave_shaper*>(GetFirstClone());
    const std::uint64_t hash = TextHash(curveText_);
    // The flag is needed besides the hash: a new first clone has built nothing yet, so its first
    // text fills the table even if an earlier graph left a curve there.
    if (!first->built_ || first->builtHash_ != hash) {
      // Runs on the clone that got the event, but writes to the shared table, as each clone's
      // curve_ holds the same address.
      FillTable(curveText_);
      first->built_ = true;
      first->builtHash_ = hash;
    }
    ChooseProcess();
    if (Plug(kSignalIn)->streamState != kStateStreaming)
      Plug(kSignalOut)->TransmitState(Clock(), kStateOneOff);
    return;
  }
  if (plug->index != kSignalIn) return;
  ChooseProcess();
  Plug(kSignalOut)->TransmitState(time, state);
}

void ug_wave_shaper::ChooseProcess() {
  // Asks the plug for its state instead of taking it as an argument, because a shape event also
  // comes here and its state says nothing about the signal.
  if (Plug(kSignalIn)->streamState == kStateStreaming) {
    SetProcessFunction(&ug_wave_shaper::Shape);
  } else {
    // Restarted on each event, so a change that arrives during a countdown still gets a full run
    // of output before the sleep.
    ResetStaticCountdown();
    SetProcessFunction(&ug_wave_shaper::ShapeStatic);
  }
}

void ug_wave_shaper::FillTable(std::u16string_view text) { FillPointCurve(curve_, text); }

void ug_wave_shaper2::FillTable(std::u16string_view text) {
  Evaluator evaluator;  // fresh for each fill: assigned variables last one fill
  FillFormulaCurve(curve_, text, evaluator);
}

void ug_wave_shaper::Shape(std::int32_t offset, std::int32_t count) {
  const float* table = curve_;
  for (std::int32_t k = offset; k < offset + count; ++k) out_[k] = ShapeSample(table, in_[k]);
}

void ug_wave_shaper::ShapeStatic(std::int32_t offset, std::int32_t count) {
  // Shape before counting, so that the block in which the countdown ends is still written.
  Shape(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
