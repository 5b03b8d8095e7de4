#pragma once
// The rules every module follows, written once (the model module is modules/signal/ug_clipper.*;
// how to declare a module: ModuleClass.h). Nothing to include: this header is the note.
//
// Stream states. Every audio output tells the modules it drives whether its samples are static
// (kStateStatic), changed once at one sample (kStateOneOff) or change continuously
// (kStateStreaming), with UPlug::TransmitState(time, state). A module:
//   - announces its outputs' states from OnPlugStateChange, at the time it is given, from the
//     states of its inputs (usually the highest of them):
//       void ug_gain::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t) {
//         const std::int32_t s = std::max(Plug(kIn)->streamState, Plug(kGain)->streamState);
//         if (s == kStateStreaming) {
//           SetProcessFunction(&ug_gain::ProcessStreaming);
//         } else {
//           ResetStaticCountdown();
//           SetProcessFunction(&ug_gain::ProcessStatic);
//         }
//         Plug(kOut)->TransmitState(time, s);
//       }
//   - announces a one-off when a value its output depends on changed while every input is
//     static (a float pin, a mode), or the modules it drives keep the old value;
//   - chooses its process function there, never by testing states per sample; a static input
//     is read once, at the call's offset.
//
// Sleep. A module whose outputs are all constant writes the constant for one block length and
// then leaves the run list: its static process function fills `count` samples and, when
// CountDownStatic(count) says the block is done, switches to ug_base::SleepProcess:
//       void ug_gain::ProcessStatic(std::int32_t offset, std::int32_t count) {
//         std::fill_n(out_ + offset, count, in_[offset] * gain_);
//         if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
//       }
// (or calls OutputsGoingStatic(), which does the same after one more real sample). A sleeping
// module's buffers keep their value; any event wakes it, and OnPlugStateChange picks its process
// function again. A module that only reacts to events (MIDI, calls) sets SleepProcess at once.
//
// Real time. Process functions, HandleEvent and OnPlugStateChange run on the audio thread: they
// allocate nothing and take no lock. Whatever they need is sized in the constructor or in Open
// (GUI thread, engine stopped). New values of input pins are in their members before the sample
// they belong to; MIDI arrives in HandleEvent.
//
// Document. A module knows nothing of the document: its pins come from its pin list, and
// anything more it needs (an enum list, the link its document shares with it: ModuleLink.h)
// arrives in SetupFromDescription (ModuleDescription.h).
