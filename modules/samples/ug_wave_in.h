#pragma once
// "Audio In" and "Wave Player": play a WAV file (WaveFileLayout.h; 24-bit samples count
// x 2^-23, like 16-bit ones x 2^-15) from its start at each rise of
// "Gate", resampled through the shared 8-tap windowed-sinc table at the rate "Pitch Shift" sets
// (1 V an octave, 5 V the file's own pitch, as PitchToStep), looping the file's "smpl" loop while
// the gate stays high; mono files play on both outputs. A full-scale sample gives 5 V; a float
// sample plays within twice full scale (10 V), one beyond at that limit and one that is not a
// number as silence, and the file that held such is told once. "Audio In"
// in "Soundcard In" mode leaves its outputs alone; "Mode" changes need a restart.
//
// In real time the file never is read on the audio thread: Open loads the name the project
// holds, a later name is loaded by the worker while the module stays silent, and the samples
// come from the file's WaveStream; samples it could not bring in time play as silence, and the
// first such shortfall of a file is reported. While the host renders offline (as it says, or as
// its blocks come far ahead of real time, or before its pace can show a deadline), samples the
// stream lacks are read from the file on the spot, so nothing is lost. The history of 8 frames, the
// refill every 4096 samples less the history and the resampler are exactly those of the stream
// buffer the file was once read into; at the file's own pitch a refill only notes where the
// stream holds the samples, and they go from there to the outputs in one pass.
//
// Threads: construction, Open and Close on the GUI thread with the engine stopped; the rest on
// the audio thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/master/SharedTable.h"
#include "engine/module/ModuleClass.h"
#include "modules/samples/WaveStream.h"

namespace quillon {

// Samples of the file per output sample, 24 fraction bits: 2^((pitch - 0.5) x 10) x file rate /
// output rate; steps of 2^31 and more are 2^31 - 1.
std::int32_t PitchToStep(float pitch, float outputRate, std::uint32_t fileRate);

class ug_wave_in : public ug_base {
 public:
  static constexpr std::int32_t kBufferFloats = 4096;
  static constexpr std::int32_t kHistoryFrames = 8;

  ug_wave_in();
  ~ug_wave_in() override;
  ug_base* Create() override { return new ug_wave_in; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Close() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // The file's stream while open (null in Soundcard In mode).
  const WaveStream* Stream() const { return stream_.get(); }

  // Process functions.
  void ProcessGate(std::int32_t offset, std::int32_t count);
  void ProcessSilent(std::int32_t offset, std::int32_t count);
  void ProcessLoading(std::int32_t offset, std::int32_t count);
  void ResampleMono(std::int32_t offset, std::int32_t count);
  void ResampleStereo(std::int32_t offset, std::int32_t count);

 protected:
  void ListPins(PinList& pins, const char16_t* gateDefault, bool withMode);
  std::int16_t mode_ = 1;  // 0 File, 1 Soundcard In

 private:
  using Inner = void (ug_wave_in::*)(std::int32_t, std::int32_t);
  template <int Channels>
  void Resample(std::int32_t offset, std::int32_t count);
  void StartPlayback(std::int64_t time, float pitch);
  // True at the end of the data. `direct`: the fill may stay where the stream holds it (direct_).
  bool FillBuffer(bool direct);
  // The fill as pieces of the stream's memory, when it is there whole, in whole frames, in few
  // pieces and without a loop turn; false (nothing done) otherwise.
  bool FillDirect(std::int64_t wantedBytes);
  void PrefetchNext(std::int64_t bytes) const;
  // The samples of the next `bytes` bytes of "data" from the stream's memory into the buffer
  // after the history, from sample `at` on, converted; how many.
  std::int32_t ReadSamples(std::int64_t bytes, std::int32_t at);
  // A direct fill becomes the floats it stands for.
  void Materialise();
  // Samples [from, from + count) of a direct fill as floats into `out`.
  // The conversions report a file's unsound samples (ReportUnsound).
  void ConvertDirect(std::int32_t from, std::int32_t count, float* out);
  void ConvertSamples(const std::uint8_t* from, std::int32_t count, float* out);
  // `count` samples whose bytes lie at the start of `out` itself.
  void ConvertBackwards(const std::uint8_t* bytes, std::int32_t count, float* out);
  void ReportShortfall();
  // What the shortfall's message advises, as the host renders.
  const char16_t* ShortfallAdvice() const;
  // Once per file loaded: it holds float samples that are not numbers or lie beyond twice full
  // scale (they play as 0 or at that limit).
  void ReportUnsound();
  // The data ended at output sample `at` (`played` into the call): silence from there.
  void StopAtEnd(std::int32_t at, std::int32_t left, std::int32_t played);
  void ApplyLoaded(const WaveStream::Loaded& loaded, std::int64_t time);
  void Refuse(const std::u16string& text, std::int64_t time);
  void TransmitOutputs(std::int64_t time, std::int32_t state);

  float* gate_ = nullptr;
  float* pitch_ = nullptr;
  float* left_ = nullptr;
  float* right_ = nullptr;
  std::u16string fileName_ = u"Wavefile";

  bool fileMode_ = false;
  bool rightWired_ = true;  // false: nothing hears the right output
  bool gateHigh_ = false;
  std::int32_t gateState_ = 0;  // 0 not set or evaluated, 1 static or one-off, 2 streaming
  std::int32_t pitchState_ = 0;
  bool hasFile_ = false;
  WaveFileLayout layout_;
  std::int64_t readPosition_ = 0;  // bytes of "data" consumed
  std::uint32_t step_ = 0;
  std::uint32_t phase_ = 0;     // 24 fraction bits
  std::int32_t readIndex_ = 0;  // into buffer_, in floats
  std::int32_t endIndex_ = 0;
  Inner inner_ = &ug_wave_in::ProcessSilent;
  SharedTable sincTable_;
  const float* sinc_ = nullptr;
  // A direct fill: the samples after the history are not in buffer_ but where the stream holds
  // them, in the file's format, in these pieces (whole frames each), then silence. The stream
  // keeps them until the next fill.
  struct Piece {
    const std::uint8_t* bytes;
    std::int32_t samples;
  };
  static constexpr std::int32_t kMostPieces = 4;
  std::array<Piece, kMostPieces> pieces_{};
  std::int32_t pieceCount_ = 0;
  bool direct_ = false;
  std::unique_ptr<WaveStream> stream_;
  std::u16string lastName_;    // the name of the file in the stream; capacity from Open
  bool loadWanted_ = false;    // a name waits to be passed to the worker
  bool awaitingLoad_ = false;  // the worker has a name and has not answered
  bool reported_ = false;
  bool shortfallReported_ = false;  // for the file loaded
  bool unsoundReported_ = false;    // for the file loaded
  // Last: the fields each block reads share cache lines ahead of it.
  alignas(16) std::array<float, kBufferFloats> buffer_{};
};

class ug_wave_player : public ug_wave_in {
 public:
  ug_wave_player() { mode_ = 0; }
  ug_base* Create() override { return new ug_wave_player; }
  void ListInterface(PinList& pins) override;
};

}  // namespace quillon
