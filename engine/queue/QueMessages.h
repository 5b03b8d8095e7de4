#pragma once
// The catalogue of inter-thread messages: ids and frame writers/readers for their payloads.
// A writer emits the whole frame (int32 handle, int32 id, int32 payload length, payload) with
// one stream Write per field; on a queue's own stream (unpublished) the sender publishes after
// it. Readers take the payload stream the reader pump hands out; every count read from it is
// checked against what the payload holds. Any thread that owns the stream.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/patch/ChangeStamp.h"
#include "engine/queue/MyStreams.h"
#include "engine/text/FourCC.h"

namespace quillon {

// GUI to DSP.
inline constexpr std::int32_t kMsgSetProgram = MakeFourCC("setp");       // int32 program
inline constexpr std::int32_t kMsgSetChannel = MakeFourCC("setc");       // int32 channel
inline constexpr std::int32_t kMsgHostParameter = MakeFourCC("hppc");    // int32, float
inline constexpr std::int32_t kMsgControllerId = MakeFourCC("CCID");     // int32 code
inline constexpr std::int32_t kMsgControllerSysex = MakeFourCC("CCSX");  // wide text
inline constexpr std::int32_t kMsgMetadata = MakeFourCC("meta");         // text | 2 floats
inline constexpr std::int32_t kMsgNotify = MakeFourCC("noti");           // int32, int32
// Both ways.
inline constexpr std::int32_t kMsgPatchValue = MakeFourCC("ppc");  // see below
inline constexpr std::int32_t kMsgSdk = MakeFourCC("sdk");         // id, size, bytes
// DSP to GUI.
inline constexpr std::int32_t kMsgPatchNormalised = MakeFourCC("ppca");  // float
inline constexpr std::int32_t kMsgLearnt = MakeFourCC("lern");           // int32 code
inline constexpr std::int32_t kMsgProgramFromDsp = MakeFourCC("pat2");   // int32 program
inline constexpr std::int32_t kMsgMessageBox = MakeFourCC("mbox");       // text, int32 flags
inline constexpr std::int32_t kMsgRefresh = MakeFourCC("refr");          // none
inline constexpr std::int32_t kMsgRestart = MakeFourCC("rest");          // none
inline constexpr std::int32_t kMsgFadeDone = MakeFourCC("fade");         // none
// A module asks the application to fade out and stop the engine (the waiting and deleting happen
// on the GUI thread, never inside a block).
inline constexpr std::int32_t kMsgStop = MakeFourCC("stop");        // none
inline constexpr std::int32_t kMsgIdleClient = MakeFourCC("idle");  // uint64 address
inline constexpr std::int32_t kMsgPrint = MakeFourCC("prnt");       // wide text
inline constexpr std::int32_t kMsgSampleRate = MakeFourCC("srte");  // int32 Hz

// Payload length of a wide text field: int32 count + UTF-16 units.
std::int32_t WideTextSize(const std::u16string& text);

void WriteFrameHeader(my_output_stream& out, std::int32_t handle, std::int32_t id,
                      std::int32_t length);

// "setc": the MIDI channel, -1 (all) to 15. False, with the channel unread or out of range, when
// the payload is short or the channel is outside that range.
bool ReadMidiChannelMessage(my_input_stream& in, std::int32_t& channel);

// "refr", "rest", "fade", "stop".
void WriteEmptyMessage(my_output_stream& out, std::int32_t handle, std::int32_t id);
// "setp", "setc", "CCID", "lern", "pat2", "srte".
void WriteIntMessage(my_output_stream& out, std::int32_t handle, std::int32_t id,
                     std::int32_t value);
// "setp", "pat2": the program, then the number of its choice (ChangeStamp.h) when it has one.
void WriteProgramMessage(my_output_stream& out, std::int32_t handle, std::int32_t id,
                         std::int32_t program, ChangeStamp stamp);
// False when no program is there; a message without a number gives kNoStamp.
bool ReadProgramMessage(my_input_stream& in, std::int32_t& program, ChangeStamp& stamp);
// "ppca".
void WriteFloatMessage(my_output_stream& out, std::int32_t handle, std::int32_t id, float value);
// "CCSX", enum "meta", "prnt".
void WriteTextMessage(my_output_stream& out, std::int32_t handle, std::int32_t id,
                      const std::u16string& text);
// "hppc": host-parameter index and value.
void WriteHostParameterMessage(my_output_stream& out, std::int32_t handle, std::int32_t index,
                               float value);
// Ranged-float "meta".
void WriteRangeMessage(my_output_stream& out, std::int32_t handle, float minimum, float maximum);
// "noti".
void WriteNotifyMessage(my_output_stream& out, std::int32_t handle, std::int32_t code,
                        std::int32_t value);
// "sdk": the external module's message id and bytes.
void WriteSdkMessage(my_output_stream& out, std::int32_t handle, std::int32_t messageId,
                     const void* data, std::int32_t size);
// A text in pieces that are read one after the other as one text: the audio thread writes a
// message from its parts without composing it first.
using TextPieces = std::span<const std::u16string_view>;
// "mbox" to the application (handle -4): the text ("<module> : <text>") and the box's flags.
// Allocates nothing.
void WriteMessageBoxMessage(my_output_stream& out, TextPieces text, std::int32_t flags);
void WriteMessageBoxMessage(my_output_stream& out, std::u16string_view text, std::int32_t flags);
// The text of a refused message (QueClient::OnMessageRefused): "<who> : A value of <size> bytes
// is too large to send (at most <limit> bytes fit); it was not sent.", composed in `buffer` (the
// name cut to fit). Allocates nothing, so the audio thread may call it.
using RefusedValueBuffer = std::array<char16_t, 256>;
std::u16string_view RefusedValueText(std::u16string_view who, std::int32_t size, std::int32_t limit,
                                     RefusedValueBuffer& buffer);
// "mbox" with that text and the error icon.
void WriteRefusedValueMessageBox(my_output_stream& out, std::u16string_view who, std::int32_t size,
                                 std::int32_t limit);
inline constexpr std::int32_t kMessageBoxIconError = 0x10;
// A flag of an "mbox" from the audio thread: the text is in the message log already.
inline constexpr std::int32_t kMessageBoxLogged = 0x40000000;
// A flag of an "mbox" from the audio thread: a notice for the record only, shown in no box.
inline constexpr std::int32_t kMessageBoxRecordOnly = 0x20000000;
inline constexpr std::int32_t kMessageBoxIconWarning = 0x30;
// "idle" to the application (handle -4): the client's address, pointer-sized (8 bytes).
void WriteIdleClientMessage(my_output_stream& out, const void* client);

struct SdkMessageHead {
  std::int32_t messageId = 0;
  std::int32_t size = 0;  // the bytes that follow in the stream
};
// False (and nothing usable) when the size is negative or larger than the rest of the payload.
bool ReadSdkMessageHead(my_input_stream& in, SdkMessageHead& head);
struct MessageBoxRequest {
  std::u16string text;
  std::int32_t flags = 0;
};
MessageBoxRequest ReadMessageBoxMessage(my_input_stream& in);
void* ReadIdleClientMessage(my_input_stream& in);

// "ppc", GUI to DSP: one value of one parameter. The value bytes are in the raw form of the
// parameter's datatype; `variableSize` (text, blob) adds their byte count. A numbered value
// (ChangeStamp.h) has its uint64 number after the bytes.
struct PatchValueHead {
  std::uint8_t noAutomation = 0;
  std::int32_t program = 0;
  std::int32_t voice = 0;  // sent only for per-voice parameters
  std::int32_t size = 0;   // value byte count
  std::uint64_t stamp = 0;
};
struct PatchValueForm {
  bool perVoice = false;
  bool variableSize = false;
  std::int32_t fixedSize = 0;  // reading: a fixed-size value's bytes, when a number may follow
};
void WritePatchValueMessage(my_output_stream& out, std::int32_t handle, PatchValueForm form,
                            const PatchValueHead& head, const void* value);
// Reads the fields before the value; the value's `size` bytes follow in the stream (for a fixed
// size, all that remains). False when the count does not match the rest of the payload.
bool ReadPatchValueHead(my_input_stream& in, PatchValueForm form, PatchValueHead& head);

// "ppc", DSP to GUI: a flag byte, entries {voice, program, [count], value}, int32 -1. Entries go
// voices ascending, then dirty programs from the highest down. With kPatchValuesStamped in the
// flag byte each entry ends with its value's uint64 number.
inline constexpr std::int32_t kPatchValuesOverhead = 5;  // flag byte + terminator
inline constexpr std::uint8_t kPatchValuesStamped = 2;
std::int32_t PatchValuesEntrySize(bool variableSize, std::int32_t valueSize);
// Header and flag byte; `payloadSize` is kPatchValuesOverhead plus the entries' sizes.
void WritePatchValuesBegin(my_output_stream& out, std::int32_t handle, std::int32_t payloadSize,
                           std::uint8_t noAutomation);
void WritePatchValuesEntry(my_output_stream& out, std::int32_t voice, std::int32_t program,
                           bool variableSize, const void* value, std::int32_t valueSize);
void WritePatchValuesEnd(my_output_stream& out);
// Reads the next entry's voice, program and value size (`fixedSize` unless variable); the value
// bytes follow. False at the terminator or when the entry does not fit in the rest.
bool ReadPatchValuesEntryHead(my_input_stream& in, bool variableSize, std::int32_t fixedSize,
                              PatchValueHead& entry);

}  // namespace quillon
