#include "modules/samples/ug_wave_in.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <emmintrin.h>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/PlugConnection.h"
#include "platform/gui/MessageBox.h"

namespace quillon {
namespace {
namespace wave_in {
constexpr std::int32_t kGate = 0, kPitch = 1, kLeft = 2, kRight = 3, kFileName = 4, kMode = 5;
constexpr std::int64_t kLatestPinValueTime = 5;  // pin values up to here are the project's own
constexpr std::uint32_t kPhaseOne = 1u << 24;
constexpr std::uint32_t kFractionMask = kPhaseOne - 1;
constexpr float kResamplerScale = 1.0f / 1048576.0f;  // 2^-20
constexpr std::int64_t kShortfallQuietMs = 2000;
// A float file may hold anything: its samples play within twice full scale (the outputs within
// 10 V, kLargestOutput), one beyond at that limit and one that is not a number as silence.
constexpr float kLargestFloatSample = 2.0f;
constexpr std::int32_t kLargestFloatSampleBits = 0x40000000;  // 2.0f
constexpr float kLargestOutput = 0.5f * kLargestFloatSample;
constexpr std::u16string_view kUnsoundBefore = u"The file ";
constexpr std::u16string_view kUnsoundAfter =
    u" holds samples that are not numbers or lie beyond twice full scale: they play as silence "
    u"or at that limit.";
constexpr const char16_t* kFileNameNotes =
    u"Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";

// The copying loops below go in fixed runs of 8, which -O2 vectorises, and the rest one by one.
template <typename Each>
inline void InRunsOf8(std::int32_t count, Each each) {
  std::int32_t i = 0;
  for (; i + 8 <= count; i += 8)
    for (std::int32_t k = 0; k < 8; ++k) each(i + k);
  for (; i < count; ++i) each(i);
}

// A 24-bit sample, x 2^-23 (exact in a float).
inline float Sample24(const std::uint8_t* p) {
  const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                           static_cast<std::uint32_t>(p[1]) << 16 |
                                           static_cast<std::uint32_t>(p[2]) << 24) >>
                 8;
  return static_cast<float>(v) * (1.0f / 8388608.0f);
}

// Samples as a file holds them, read as the floats they stand for.
struct Unsigned8 {
  static constexpr bool kMayBeUnsound = false;
  static float At(const std::uint8_t* x, std::int32_t i) {
    return static_cast<float>(x[i] - 127) / 256.0f;
  }
};
struct Signed16 {
  static constexpr bool kMayBeUnsound = false;
  static float At(const std::uint8_t* x, std::int32_t i) {
    std::int16_t v;
    std::memcpy(&v, x + 2 * i, 2);
    return static_cast<float>(v) * (1.0f / 32768.0f);
  }
};
struct Signed24 {
  static constexpr bool kMayBeUnsound = false;
  static float At(const std::uint8_t* x, std::int32_t i) { return Sample24(x + 3 * i); }
};
struct Float32 {
  static constexpr bool kMayBeUnsound = true;
  static float At(const std::uint8_t* x, std::int32_t i) {
    float v;
    std::memcpy(&v, x + 4 * i, 4);
    return v;
  }
};
// Float samples made sound; read so only where AnyUnsound found the others' unfit.
struct SoundFloat32 {
  static constexpr bool kMayBeUnsound = false;
  static float At(const std::uint8_t* x, std::int32_t i) {
    const float v = Float32::At(x, i);
    return v == v ? std::min(std::max(v, -kLargestFloatSample), kLargestFloatSample) : 0.0f;
  }
};

// True when any of the `count` samples at `x` would play otherwise than the file holds it: one
// pass over bytes just read, four at a time, so that sound files keep the plain conversion.
template <typename Format>
bool AnyUnsound(const std::uint8_t* x, std::int32_t count) {
  if constexpr (!Format::kMayBeUnsound) {
    return false;
  } else {
    const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF);
    const __m128i largest = _mm_set1_epi32(kLargestFloatSampleBits);
    __m128i any = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
      const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * i));
      any = _mm_or_si128(any, _mm_cmpgt_epi32(_mm_and_si128(bits, magnitude), largest));
    }
    bool found = _mm_movemask_epi8(any) != 0;
    for (; i < count; ++i) {
      std::int32_t bits;
      std::memcpy(&bits, x + 4 * i, 4);
      found |= (bits & 0x7FFFFFFF) > kLargestFloatSampleBits;
    }
    return found;
  }
}

// The sound form of a format: a file's samples are read so again where the plain reading found
// some unsound, which sound files never pay for.
template <typename Format>
using SoundFormat = std::conditional_t<Format::kMayBeUnsound, SoundFloat32, Format>;

// Each returns true when all the samples were sound (else it read them again, made sound).
template <typename Format>
bool Convert(const std::uint8_t* __restrict from, std::int32_t count, float* __restrict out) {
  InRunsOf8(count, [=](std::int32_t i) { out[i] = Format::At(from, i); });
  if (!AnyUnsound<Format>(from, count)) return true;
  InRunsOf8(count, [=](std::int32_t i) { out[i] = SoundFormat<Format>::At(from, i); });
  return false;
}

// The same where the bytes lie at the start of `out` itself: from the last sample back, each float
// lands on bytes already read. Offline only: the samples are weighed first.
template <typename Format>
bool ConvertInPlace(const std::uint8_t* bytes, std::int32_t count, float* out) {
  const bool sound = !AnyUnsound<Format>(bytes, count);
  for (std::int32_t i = count - 1; i >= 0; --i) out[i] = SoundFormat<Format>::At(bytes, i);
  return sound;
}

// `Use<Format>()` for samples of `bits` bits (32: float).
template <typename Use>
auto ForFormat(std::int32_t bits, Use use) {
  switch (bits) {
    case 8:
      return use.template operator()<Unsigned8>();
    case 16:
      return use.template operator()<Signed16>();
    case 24:
      return use.template operator()<Signed24>();
    default:
      return use.template operator()<Float32>();
  }
}

// The leading frames, in fours, of stereo 16-bit or float samples `x` times `scale` onto the two
// outputs, split with a few shuffles where the compiler's own split of the frames takes several
// times the instructions; how many frames (none for other formats).
template <typename Format>
std::int32_t ScaleStereoFours(const std::uint8_t* x, float scale, std::int32_t count, float* left,
                              float* right) {
  std::int32_t k = 0;
  if constexpr (std::is_same_v<Format, Signed16>) {
    // Scaling by 2^-15 is exact: one product rounds as the two the generic path takes.
    const __m128 factor = _mm_set1_ps(scale * (1.0f / 32768.0f));
    for (; k + 4 <= count; k += 4) {
      const __m128i frames = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * k));
      const __m128i l = _mm_srai_epi32(_mm_slli_epi32(frames, 16), 16);
      const __m128i r = _mm_srai_epi32(frames, 16);
      _mm_storeu_ps(left + k, _mm_mul_ps(_mm_cvtepi32_ps(l), factor));
      _mm_storeu_ps(right + k, _mm_mul_ps(_mm_cvtepi32_ps(r), factor));
    }
  } else if constexpr (std::is_same_v<Format, Float32>) {
    const __m128 factor = _mm_set1_ps(scale);
    for (; k + 4 <= count; k += 4) {
      const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(x + 8 * k));
      const __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(x + 8 * k + 16));
      _mm_storeu_ps(left + k, _mm_mul_ps(factor, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
      _mm_storeu_ps(right + k, _mm_mul_ps(factor, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
    }
  }
  return k;
}

// Frames of `x` times `scale` onto the two outputs (a mono frame onto both, unless `Right` is
// false: then onto the left only). Out of line, where -O2 vectorises it; inlined into the
// resampler, it stays one sample at a time.
template <typename Format, int Channels, bool Right>
[[gnu::noinline]] void ScaleFrames(const std::uint8_t* __restrict x, float scale,
                                   std::int32_t count, float* __restrict left,
                                   float* __restrict right) {
  std::int32_t done = 0;
  if constexpr (Channels == 2 && Right)
    done = ScaleStereoFours<Format>(x, scale, count, left, right);
  InRunsOf8(count - done, [=](std::int32_t i) {
    const std::int32_t k = done + i;
    left[k] = scale * Format::At(x, k * Channels);
    if constexpr (Right) right[k] = scale * Format::At(x, k * Channels + Channels - 1);
  });
}

// True when all the samples were sound (else it scaled them again, made sound).
template <typename Format, int Channels>
bool ScaleFramesTo(bool right, const std::uint8_t* x, float scale, std::int32_t count, float* left,
                   float* rightOut) {
  auto scaled = [&]<typename As>() {
    (right ? ScaleFrames<As, Channels, true> : ScaleFrames<As, Channels, false>)(x, scale, count,
                                                                                 left, rightOut);
  };
  scaled.template operator()<Format>();
  if (!AnyUnsound<Format>(x, count * Channels)) return true;
  scaled.template operator()<SoundFormat<Format>>();
  return false;
}

// The first of gate[from, count) whose (sample > 0) is not `high`, else count. Sixteen samples are
// weighed at once while they all agree.
std::int32_t GateRunEnd(const float* gate, std::int32_t from, std::int32_t count, bool high) {
  const __m128 zero = _mm_setzero_ps();
  std::int32_t j = from;
  for (; j + 16 <= count; j += 16) {
    const __m128 a = _mm_cmpgt_ps(_mm_loadu_ps(gate + j), zero);
    const __m128 b = _mm_cmpgt_ps(_mm_loadu_ps(gate + j + 4), zero);
    const __m128 c = _mm_cmpgt_ps(_mm_loadu_ps(gate + j + 8), zero);
    const __m128 d = _mm_cmpgt_ps(_mm_loadu_ps(gate + j + 12), zero);
    const bool agree = high ? _mm_movemask_ps(_mm_and_ps(_mm_and_ps(a, b), _mm_and_ps(c, d))) == 0xF
                            : _mm_movemask_ps(_mm_or_ps(_mm_or_ps(a, b), _mm_or_ps(c, d))) == 0;
    if (!agree) break;
  }
  while (j < count && (gate[j] > 0.0f) == high) ++j;
  return j;
}
}  // namespace wave_in
}  // namespace

QUILLON_REGISTER_MODULE(ug_wave_in, u"Audio In", 429, 323,
                        ModuleFlag::onStructure | ModuleFlag::carried8);
QUILLON_REGISTER_MODULE(ug_wave_player, u"Wave Player", 522, 323, ModuleFlag::onStructure);

std::int32_t PitchToStep(float pitch, float outputRate, std::uint32_t fileRate) {
  constexpr long double kLargest = 2147483647.0L;
  const auto ratio = static_cast<float>(std::pow(2.0, (static_cast<double>(pitch) - 0.5) * 10.0));
  const long double step =
      static_cast<long double>(ratio) / outputRate * wave_in::kPhaseOne * fileRate;
  // Beyond 2^31 (or not a number): the fastest step, never a wrapped slow one.
  if (!(step < kLargest)) return static_cast<std::int32_t>(kLargest);
  return static_cast<std::int32_t>(std::trunc(step));
}

ug_wave_in::ug_wave_in() = default;
ug_wave_in::~ug_wave_in() = default;

void ug_wave_in::ListPins(PinList& pins, const char16_t* gateDefault, bool withMode) {
  pins.AudioIn(u"Gate", &gate_)
      .Default(gateDefault)
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Triggers wave file playback");
  pins.AudioIn(u"Pitch Shift", &pitch_)
      .Default(u"5")
      .Range(u"100, 0, 10, 0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"1 Volt per Octave, 5V = Original Pitch");
  pins.AudioOut(u"Left Out", &left_);
  pins.AudioOut(u"Right Out", &right_);
  pins.TextIn(u"File Name", &fileName_)
      .Default(u"Wavefile")
      .List(u"wav")
      .Filename()
      .Notes(wave_in::kFileNameNotes);
  if (withMode)
    pins.EnumIn(u"Mode", &mode_)
        .Default(u"1")
        .List(u"File,Soundcard In")
        .Notes(u"Selects either live audio or Wave file playback");
}

void ug_wave_in::ListInterface(PinList& pins) { ListPins(pins, u"1", true); }

void ug_wave_player::ListInterface(PinList& pins) { ListPins(pins, u"10", false); }

std::int32_t ug_wave_in::Open() {
  ug_base::Open();
  // The engine sends pin values only once it runs; their sources hold them already.
  for (const std::int32_t pin : {wave_in::kFileName, wave_in::kMode}) {
    UPlug* plug = Plug(pin);
    if (plug && !plug->connections.empty()) plug->CopyValueFrom(*plug->connections.front()->from);
  }
  sinc_ = GetSineCTable(sincTable_);
  fileMode_ = mode_ == 0;
  rightWired_ = !Plug(wave_in::kRight)->connections.empty();
  if (!fileMode_) {
    SetProcessFunction(&ug_base::EmptyProcess);
    TransmitOutputs(Clock(), kStateStreaming);
    return 0;
  }
  TransmitOutputs(Clock(), kStateOneOff);
  lastName_.reserve(WaveStream::kLongestName);
  stream_ = std::make_unique<WaveStream>();
  ApplyLoaded(stream_->Load(*AudioMaster(), fileName_), Clock());
  lastName_ = fileName_;  // tried: the project's own value arriving at time 0 changes nothing
  stream_->Attach(*AudioMaster());
  return 0;
}

void ug_wave_in::Close() {
  if (stream_) stream_->Detach();
  ug_base::Close();
}

void ug_wave_in::TransmitOutputs(std::int64_t time, std::int32_t state) {
  Plug(wave_in::kLeft)->TransmitState(time, state);
  Plug(wave_in::kRight)->TransmitState(time, state);
}

void ug_wave_in::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  const std::int32_t pin = plug->id;
  if (pin == wave_in::kMode) {
    if (Clock() > wave_in::kLatestPinValueTime && VoiceId() <= 1)
      MessageBoxToGui(u"For change to take effect, Restart sound", platform::MB_OK);
    return;
  }
  if (!fileMode_) {
    if (pin == wave_in::kGate) gateState_ = state == kStateStreaming ? 2 : 1;
    if (pin == wave_in::kPitch) pitchState_ = state;
    return;
  }
  switch (pin) {
    case wave_in::kFileName:
      if (fileName_ == lastName_) return;
      reported_ = false;
      ResetStaticCountdown();
      hasFile_ = false;
      lastName_.clear();
      loadWanted_ = true;
      TransmitOutputs(time, kStateStatic);
      SetProcessFunction(&ug_wave_in::ProcessLoading);
      break;
    case wave_in::kPitch:
      pitchState_ = state;
      if (hasFile_)
        step_ = static_cast<std::uint32_t>(
            PitchToStep(plug->GetValue(), SampleRate(), layout_.sampleRate));
      break;
    case wave_in::kGate:
      gateState_ = state == kStateStreaming ? 2 : 1;
      if (loadWanted_ || awaitingLoad_) return;  // the answer picks the process
      if (hasFile_) {
        SetProcessFunction(&ug_wave_in::ProcessGate);
      } else {
        SetProcessFunction(&ug_wave_in::ProcessSilent);
        TransmitOutputs(time, kStateStatic);
      }
      break;
    default:
      break;
  }
}

void ug_wave_in::ProcessLoading(std::int32_t offset, std::int32_t count) {
  std::fill_n(left_ + offset, count, 0.0f);
  std::fill_n(right_ + offset, count, 0.0f);
  if (awaitingLoad_) {
    const auto loaded = stream_->TakeLoaded();
    if (!loaded) return;
    awaitingLoad_ = false;
    // A name set while the worker loaded the one before is passed on first.
    if (!loadWanted_) {
      if (loaded->refusal == WaveRefusal::none) lastName_ = fileName_;
      ApplyLoaded(*loaded, Clock());
      return;
    }
  }
  if (fileName_.size() > WaveStream::kLongestName) {
    loadWanted_ = false;
    ApplyLoaded({WaveRefusal::notRiff, {}}, Clock());
  } else if (stream_->PostLoad(fileName_)) {
    loadWanted_ = false;
    awaitingLoad_ = true;
  }
}

void ug_wave_in::ApplyLoaded(const WaveStream::Loaded& loaded, std::int64_t time) {
  if (loaded.refusal == WaveRefusal::notRiff) {
    Refuse(u"Can't open: " + fileName_ + u". Check: filename is correct, check it's a WAVE file",
           time);
    return;
  }
  if (loaded.refusal != WaveRefusal::none) {
    Refuse(WaveRefusalText(loaded.refusal), time);
    return;
  }
  layout_ = loaded.layout;
  hasFile_ = layout_.channels > 0;
  shortfallReported_ = false;
  unsoundReported_ = false;
  if (hasFile_)
    step_ = static_cast<std::uint32_t>(
        PitchToStep(Plug(wave_in::kPitch)->GetValue(), SampleRate(), layout_.sampleRate));
  inner_ = &ug_wave_in::ProcessSilent;
  SetProcessFunction(&ug_wave_in::ProcessGate);
}

void ug_wave_in::Refuse(const std::u16string& text, std::int64_t time) {
  hasFile_ = false;
  // Once per object and name; voices beyond the first keep quiet.
  if (!reported_ && VoiceId() <= 1) MessageBoxToGui(text, platform::MB_OK);
  reported_ = true;
  SetProcessFunction(&ug_wave_in::ProcessSilent);
  TransmitOutputs(time, kStateStatic);
}

void ug_wave_in::ProcessGate(std::int32_t offset, std::int32_t count) {
  if (gateState_ == 0) {
    (this->*inner_)(offset, count);
    return;
  }
  const std::int64_t start = Clock();
  const float* gate = gate_ + offset;
  for (std::int32_t i = 0; i < count;) {
    const std::int32_t j = wave_in::GateRunEnd(gate, i, count, gateHigh_);
    if (j > i) {
      SetClock(start + i);
      (this->*inner_)(offset + i, j - i);
    }
    if (j < count) {
      gateHigh_ = !gateHigh_;
      if (gateHigh_) StartPlayback(start + j, pitch_[offset + j]);
    }
    i = j;
  }
  SetClock(start);
  if (gateState_ == 1) gateState_ = 0;
}

void ug_wave_in::StartPlayback(std::int64_t time, float pitch) {
  if (!hasFile_) return;
  stream_->Seek(0);
  inner_ = layout_.channels == 1 ? &ug_wave_in::ResampleMono : &ug_wave_in::ResampleStereo;
  phase_ = 0;
  readPosition_ = 0;
  direct_ = false;
  std::fill(buffer_.end() - 16, buffer_.end(), 0.0f);
  FillBuffer(true);
  readIndex_ = layout_.channels * kHistoryFrames;
  endIndex_ = kBufferFloats - 4 * layout_.channels;
  TransmitOutputs(time, kStateStreaming);
  step_ = static_cast<std::uint32_t>(PitchToStep(pitch, SampleRate(), layout_.sampleRate));
}

bool ug_wave_in::FillBuffer(bool direct) {
  if (readPosition_ >= layout_.dataBytes) {
    inner_ = &ug_wave_in::ProcessSilent;
    ResetStaticCountdown();
    return true;
  }
  const std::int32_t history = layout_.channels * kHistoryFrames;
  const std::int32_t wanted = kBufferFloats - history;
  if (direct_)
    ConvertDirect(wanted - history, history, buffer_.data());
  else
    std::copy(buffer_.end() - history, buffer_.end(), buffer_.begin());
  direct_ = false;
  const std::int64_t wantedBytes = std::int64_t{wanted} * (layout_.bits / 8);
  if (!direct || !FillDirect(wantedBytes)) {
    std::int32_t samples = 0;
    if (layout_.loopEnd < layout_.dataBytes && gateHigh_ && readPosition_ < layout_.loopEnd) {
      for (std::int64_t got = 0; got < wantedBytes;) {
        if (readPosition_ >= layout_.loopEnd) {
          readPosition_ = layout_.loopStart;
          stream_->Seek(readPosition_);
        }
        const std::int64_t piece = std::min(wantedBytes - got, layout_.loopEnd - readPosition_);
        samples += ReadSamples(piece, samples);
        got += piece;
      }
    } else {
      samples = ReadSamples(std::min(wantedBytes, layout_.dataBytes - readPosition_), 0);
    }
    std::fill(buffer_.data() + history + samples, buffer_.end(), 0.0f);
  }
  readIndex_ -= wanted;
  if (!direct_) PrefetchNext(wantedBytes);
  return false;
}

bool ug_wave_in::FillDirect(std::int64_t wantedBytes) {
  // A loop turn inside the fill seeks the stream: its memory before the turn is no longer kept.
  if (layout_.loopEnd < layout_.dataBytes && gateHigh_ && readPosition_ < layout_.loopEnd &&
      readPosition_ + wantedBytes > layout_.loopEnd)
    return false;
  const std::int32_t size = layout_.bits / 8;
  const std::int64_t frameBytes = std::int64_t{size} * layout_.channels;
  const std::int64_t end = readPosition_ + std::min(wantedBytes, layout_.dataBytes - readPosition_);
  std::int32_t count = 0;
  for (std::int64_t at = readPosition_; at < end; ++count) {
    const std::uint8_t* from = nullptr;
    const std::int64_t n = stream_->Peek(at, end - at, from);
    // Missing bytes (a shortfall, or a read from the file offline) and frames split between
    // pieces are the copying fill's.
    if (n == 0 || n % frameBytes != 0 || count == kMostPieces) return false;
    pieces_[static_cast<std::size_t>(count)] = {from, static_cast<std::int32_t>(n / size)};
    at += n;
  }
  pieceCount_ = count;
  direct_ = true;
  // The worker keeps this fill's bytes until the next fill says it has read past them.
  stream_->ReadTo(readPosition_, false);
  readPosition_ = end;
  return true;
}

void ug_wave_in::Materialise() {
  if (!direct_) return;
  const std::int32_t history = layout_.channels * kHistoryFrames;
  ConvertDirect(0, kBufferFloats - history, buffer_.data() + history);
  direct_ = false;
}

void ug_wave_in::ConvertDirect(std::int32_t from, std::int32_t count, float* out) {
  const std::int32_t size = layout_.bits / 8;
  std::int32_t start = 0;  // of the piece, in samples
  for (std::int32_t k = 0; k < pieceCount_ && count > 0; ++k) {
    const Piece& piece = pieces_[static_cast<std::size_t>(k)];
    const std::int32_t skip = from - start;
    start += piece.samples;
    if (skip >= piece.samples) continue;
    const std::int32_t n = std::min(count, piece.samples - skip);
    ConvertSamples(piece.bytes + std::int64_t{skip} * size, n, out);
    out += n;
    from += n;
    count -= n;
  }
  std::fill_n(out, count, 0.0f);
}

void ug_wave_in::PrefetchNext(std::int64_t bytes) const {
  // The ring is far larger than the caches: the next refill's bytes, asked for now, are there
  // by the time it reads them instead of stalling it on memory.
  const std::uint8_t* from = nullptr;
  const std::int64_t n = stream_->Peek(readPosition_, bytes, from);
  for (std::int64_t k = 0; k < n; k += 64) __builtin_prefetch(from + k);
}

std::int32_t ug_wave_in::ReadSamples(std::int64_t bytes, std::int32_t at) {
  const std::int32_t size = layout_.bits / 8;
  float* out = buffer_.data() + layout_.channels * kHistoryFrames + at;
  const std::int64_t end = readPosition_ + bytes;
  std::int32_t samples = 0;
  bool missed = false;
  const bool offline = AudioMaster()->Shell()->RendersOffline();
  while (readPosition_ < end) {
    const std::uint8_t* from = nullptr;
    std::int64_t n = stream_->Peek(readPosition_, end - readPosition_, from);
    if (n == 0) {  // not brought in time
      const auto rest = static_cast<std::int32_t>((end - readPosition_) / size);
      if (offline) {
        // No deadline: the bytes come from the file, into the floats they become.
        auto* bytes = reinterpret_cast<std::uint8_t*>(out + samples);
        stream_->ReadDirect(readPosition_, std::int64_t{rest} * size, bytes);
        ConvertBackwards(bytes, rest, out + samples);
        samples += rest;
        readPosition_ = end;
        return samples;
      }
      std::fill_n(out + samples, rest, 0.0f);
      samples += rest;
      readPosition_ = end;
      missed = true;
      break;
    }
    std::array<std::uint8_t, 4> split;
    if (n < size) {  // a sample split between two pieces of memory, or a part one at the end
      n = std::min<std::int64_t>(size, end - readPosition_);
      if (offline)
        stream_->ReadDirect(readPosition_, n, split.data());
      else
        stream_->Read(readPosition_, n, split.data());
      from = split.data();
    } else {
      n -= n % size;
    }
    const auto count = static_cast<std::int32_t>(n / size);  // 0 for a part sample at the end
    ConvertSamples(from, count, out + samples);
    samples += count;
    readPosition_ += n;
  }
  stream_->ReadTo(readPosition_, missed);
  if (missed) ReportShortfall();
  return samples;
}

void ug_wave_in::ConvertBackwards(const std::uint8_t* bytes, std::int32_t count, float* out) {
  if (!wave_in::ForFormat(layout_.bits, [&]<typename Format>() {
        return wave_in::ConvertInPlace<Format>(bytes, count, out);
      }))
    ReportUnsound();
}

const char16_t* ug_wave_in::ShortfallAdvice() const {
  // A larger buffer helps a live host; one rendering faster than real time should say it renders
  // offline.
  return AudioMaster()->Shell()->RendersAheadOfRealTime()
             ? u": parts of it played as silence. The host renders faster than real time without "
               u"saying it renders offline: export with its offline render."
             : u": parts of it played as silence. Try a larger host buffer.";
}

void ug_wave_in::ReportShortfall() {
  if (shortfallReported_) return;
  shortfallReported_ = true;
  // Voices of one structure share the file: one of them tells.
  static std::atomic<std::int64_t> lastShown{std::numeric_limits<std::int64_t>::min()};
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  std::int64_t last = lastShown.load(std::memory_order_relaxed);
  if ((last != std::numeric_limits<std::int64_t>::min() &&
       now - last < wave_in::kShortfallQuietMs) ||
      !lastShown.compare_exchange_strong(last, now, std::memory_order_relaxed))
    return;
  MessageBoxToGui({u"The disk did not keep up with ", fileName_, ShortfallAdvice()},
                  platform::MB_OK);
}

void ug_wave_in::ConvertSamples(const std::uint8_t* from, std::int32_t count, float* out) {
  if (!wave_in::ForFormat(layout_.bits, [&]<typename Format>() {
        return wave_in::Convert<Format>(from, count, out);
      }))
    ReportUnsound();
}

void ug_wave_in::ReportUnsound() {
  if (unsoundReported_) return;
  unsoundReported_ = true;
  MessageBoxToGui({wave_in::kUnsoundBefore, fileName_, wave_in::kUnsoundAfter}, platform::MB_OK);
}

template <int Channels>
void ug_wave_in::Resample(std::int32_t offset, std::int32_t count) {
  // At the file's own rate the phase stays 0: only the centre tap of row 0 counts (the others
  // are below 1e-17 of it), so each output is a scaled copy of one frame: one pass from where
  // the samples lie (the stream's memory for a direct fill) to the outputs.
  if (pitchState_ != kStateStreaming && step_ == wave_in::kPhaseOne && phase_ == 0) {
    const float centre = 0.5f * sinc_[3];
    const std::int32_t history = Channels * kHistoryFrames;
    const std::int32_t size = layout_.bits / 8;
    // A mono file's copy for an unwired right output is skipped.
    const bool right = Channels == 2 || rightWired_;
    for (std::int32_t i = offset; i < offset + count;) {
      // Frames before the refill point, in one run.
      std::int32_t run = std::min((endIndex_ - 1 - readIndex_) / Channels, offset + count - i);
      if (run <= 0) {
        readIndex_ += Channels;
        if (FillBuffer(true)) {
          StopAtEnd(i, offset + count - i, i - offset);
          return;
        }
        readIndex_ -= Channels;  // the run below steps onto it
        continue;
      }
      const std::int32_t from = readIndex_ + Channels;
      const std::uint8_t* x = nullptr;
      std::int32_t bits = 32;
      if (direct_ && from >= history) {
        // The piece that holds the frame, or the silence after the pieces.
        std::int32_t sample = from - history;
        std::int32_t k = 0;
        while (k < pieceCount_ && sample >= pieces_[static_cast<std::size_t>(k)].samples)
          sample -= pieces_[static_cast<std::size_t>(k++)].samples;
        if (k < pieceCount_) {
          const Piece& piece = pieces_[static_cast<std::size_t>(k)];
          run = std::min(run, (piece.samples - sample) / Channels);
          x = piece.bytes + std::int64_t{sample} * size;
          bits = layout_.bits;
          // The next block's frames are asked for now, as the worker's ring is far larger than
          // the caches; the bytes after the piece are only a guess, and a prefetch never faults.
          const std::int64_t bytes = std::int64_t{run} * Channels * size;
          for (std::int64_t b = 0; b < bytes; b += 64) __builtin_prefetch(x + bytes + b);
        } else {
          std::fill_n(left_ + i, run, 0.0f);
          if (right) std::fill_n(right_ + i, run, 0.0f);
        }
      } else {
        if (direct_) run = std::min(run, (history - from) / Channels);
        x = reinterpret_cast<const std::uint8_t*>(buffer_.data() + from);
      }
      if (x && !wave_in::ForFormat(bits, [&]<typename Format>() {
            return wave_in::ScaleFramesTo<Format, Channels>(right, x, centre, run, left_ + i,
                                                            right_ + i);
          }))
        ReportUnsound();
      readIndex_ += run * Channels;
      i += run;
    }
    return;
  }
  Materialise();
  for (std::int32_t i = offset; i < offset + count; ++i) {
    if (pitchState_ == kStateStreaming)
      step_ = static_cast<std::uint32_t>(PitchToStep(pitch_[i], SampleRate(), layout_.sampleRate));
    phase_ += step_;
    if (phase_ > wave_in::kFractionMask) {
      readIndex_ += static_cast<std::int32_t>(phase_ >> 24) * Channels;
      phase_ &= wave_in::kFractionMask;
    }
    if (readIndex_ >= endIndex_ && FillBuffer(false)) {
      StopAtEnd(i, offset + count - i, i - offset);
      return;
    }
    const float* rowA = sinc_ + (phase_ >> 19) * 8;
    const float* rowB = rowA + 8;
    const float b = static_cast<float>(phase_ & 0x7FFFF);
    const float a = static_cast<float>(0x80000) - b;
    for (int c = 0; c < Channels; ++c) {
      const float* x = buffer_.data() + readIndex_ + c - 3 * Channels;
      float sumA = 0.0f, sumB = 0.0f;
      for (int t = 0; t < 8; ++t) {
        sumA += rowA[t] * x[t * Channels];
        sumB += rowB[t] * x[t * Channels];
      }
      // Between samples the interpolation may overshoot them: the outputs keep the limit too.
      const float value = std::clamp((a * sumA + b * sumB) * wave_in::kResamplerScale,
                                     -wave_in::kLargestOutput, wave_in::kLargestOutput);
      if (c == 0) left_[i] = value;
      if (c == 1 || (Channels == 1 && rightWired_)) right_[i] = value;
    }
  }
}

void ug_wave_in::StopAtEnd(std::int32_t at, std::int32_t left, std::int32_t played) {
  TransmitOutputs(Clock() + played, kStateStatic);
  CountDownStatic(left);
  std::fill_n(left_ + at, left, 0.0f);
  std::fill_n(right_ + at, left, 0.0f);
}

void ug_wave_in::ResampleMono(std::int32_t offset, std::int32_t count) {
  Resample<1>(offset, count);
}
void ug_wave_in::ResampleStereo(std::int32_t offset, std::int32_t count) {
  Resample<2>(offset, count);
}

void ug_wave_in::ProcessSilent(std::int32_t offset, std::int32_t count) {
  std::fill_n(left_ + offset, count, 0.0f);
  std::fill_n(right_ + offset, count, 0.0f);
  if (CountDownStatic(count) && gateState_ == 0) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
