/*
 * Builds and parses the inter-thread messages. A message's writer puts out the 12-byte header and
 * then the payload; its reader starts at the payload, with the header already consumed. Field
 * order and optional fields are not described in the message, so a change to a writer needs the
 * same change in its reader. Many patch values travel in one frame through a begin, entry and end
 * sequence, whose total size must be known at the start. Nothing here publishes the queue.
 */
#include "engine/queue/QueMessages.h"

#include <algorithm>

#include <cstdint>

#include "engine/queue/QueMessageHeader.h"

namespace quillon {

std::int32_t WideTextSize(const std::u16string& text) {
  // Must match what WriteWstring writes: a text of 3 units takes 4 + 6 = 10 bytes.
  return 4 + 2 * static_cast<std::int32_t>(text.size());
}

// `length` must equal the payload bytes written afterwards, or the reader loses the start of the
// next frame.
void WriteFrameHeader(my_output_stream& out, std::int32_t handle, std::int32_t id,
                      std::int32_t length) {
  out << handle << id << length;
}

void WriteEmptyMessage(my_output_stream& out, std::int32_t handle, std::int32_t id) {
  WriteFrameHeader(out, handle, id, 0);
}

void WriteIntMessage(my_output_stream& out, std::int32_t handle, std::int32_t id,
                     std::int32_t value) {
  WriteFrameHeader(out, handle, id, 4);
  out << value;
}

void WriteProgramMessage(my_output_stream& out, std::int32_t handle, std::int32_t id,
                         std::int32_t program, ChangeStamp stamp) {
  // Without a stamp the payload is just the 4-byte program, and the reader recognises this by its
  // length.
  if (stamp == kNoStamp) {
    WriteIntMessage(out, handle, id, program);
    return;
  }
  WriteFrameHeader(out, handle, id, 4 + static_cast<std::int32_t>(sizeof stamp));
  out << program << stamp;
}

bool ReadProgramMessage(my_input_stream& in, std::int32_t& program, ChangeStamp& stamp) {
  // On failure both outputs keep their old values.
  if (in.Remaining() < 4) return false;
  in >> program;
  stamp = kNoStamp;
  if (in.Remaining() >= static_cast<std::int32_t>(sizeof stamp)) in >> stamp;
  return true;
}

void WriteFloatMessage(my_output_stream& out, std::int32_t handle, std::int32_t id, float value) {
  WriteFrameHeader(out, handle, id, 4);
  out << value;
}

void WriteTextMessage(my_output_stream& out, std::int32_t handle, std::int32_t id,
                      const std::u16string& text) {
  WriteFrameHeader(out, handle, id, WideTextSize(text));
  out.WriteWstring(text);
}

void WriteHostParameterMessage(my_output_stream& out, std::int32_t handle, std::int32_t index,
                               float value) {
  WriteFrameHeader(out, handle, kMsgHostParameter, 8);
  out << index << value;
}

void WriteRangeMessage(my_output_stream& out, std::int32_t handle, float minimum, float maximum) {
  WriteFrameHeader(out, handle, kMsgMetadata, 8);
  out << minimum << maximum;
}

void WriteNotifyMessage(my_output_stream& out, std::int32_t handle, std::int32_t code,
                        std::int32_t value) {
  WriteFrameHeader(out, handle, kMsgNotify, 8);
  out << code << value;
}

void WriteSdkMessage(my_output_stream& out, std::int32_t handle, std::int32_t messageId,
                     const void* data, std::int32_t size) {
  // Clamped before use, so the header length, the size word and the bytes written agree. A size of
  // 20 gives a payload of 28.
  if (size < 0) size = 0;
  WriteFrameHeader(out, handle, kMsgSdk, 8 + size);
  out << messageId << size;
  out.Write(data, size);
}

bool ReadMidiChannelMessage(my_input_stream& in, std::int32_t& channel) {
  if (in.Remaining() < 4) return false;
  in >> channel;
  // The channel is assigned even when it is out of range, so the caller must check the result
  // before using it.
  return channel >= -1 && channel <= 15;
}

void WriteMessageBoxMessage(my_output_stream& out, TextPieces text, std::int32_t flags) {
  std::int32_t count = 0;
  // The pieces are summed first because one count precedes them all, and ReadWstring then sees a
  // single text. Pieces of 3 and 5 units give 4 + 16 + 4 = 24 bytes.
  for (const std::u16string_view piece : text) count += static_cast<std::int32_t>(piece.size());
  WriteFrameHeader(out, kShellHandle, kMsgMessageBox, 4 + 2 * count + 4);
  out << count;
  for (const std::u16string_view piece : text)
    out.Write(piece.data(), 2 * static_cast<std::int32_t>(piece.size()));
  out << flags;
}

void WriteMessageBoxMessage(my_output_stream& out, std::u16string_view text, std::int32_t flags) {
  WriteMessageBoxMessage(out, TextPieces(&text, 1), flags);
}

void WriteIdleClientMessage(my_output_stream& out, const void* client) {
  WriteFrameHeader(out, kShellHandle, kMsgIdleClient, 8);
  // Widened to 64 bits so that the payload is 8 bytes whatever the pointer size.
  out << static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(client));
}

namespace {
// Appends the decimal digits of a non-negative number; returns the new end.
char16_t* appendNumber(char16_t* at, std::int32_t value) {
  // Ten digits hold the largest int32, 2147483647.
  char16_t digits[10];
  int n = 0;
  auto v = static_cast<std::uint32_t>(value < 0 ? 0 : value);
  // Digits come out last first, so 305 is stored as 5, 0, 3 and copied backwards. The loop runs at
  // least once, which gives zero its digit.
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *at++ = digits[--n];
  return at;
}

char16_t* appendText(char16_t* at, std::u16string_view text) {
  for (char16_t c : text) *at++ = c;
  return at;
}
}  // namespace

// The returned view points into `buffer`, so the buffer must outlive it.
std::u16string_view RefusedValueText(std::u16string_view who, std::int32_t size, std::int32_t limit,
                                     RefusedValueBuffer& buffer) {
  // The fixed text takes 80 units and the two numbers at most 10 each, so 100 of the 128 are used
  // at most.
  char16_t tail[128];
  char16_t* end = appendText(tail, u" : A value of ");
  end = appendNumber(end, size);
  end = appendText(end, u" bytes is too large to send (at most ");
  end = appendNumber(end, limit);
  end = appendText(end, u" bytes fit); it was not sent.");
  const auto tailCount = static_cast<std::size_t>(end - tail);
  // A long name is shortened so that the sizes after it stay whole. The subtraction is unsigned
  // and needs a buffer at least as long as the tail.
  const std::size_t name = std::min(who.size(), buffer.size() - tailCount);
  char16_t* at = appendText(buffer.data(), who.substr(0, name));
  at = appendText(at, std::u16string_view(tail, tailCount));
  return {buffer.data(), static_cast<std::size_t>(at - buffer.data())};
}

void WriteRefusedValueMessageBox(my_output_stream& out, std::u16string_view who, std::int32_t size,
                                 std::int32_t limit) {
  RefusedValueBuffer buffer;
  WriteMessageBoxMessage(out, RefusedValueText(who, size, limit, buffer), kMessageBoxIconError);
}

bool ReadSdkMessageHead(my_input_stream& in, SdkMessageHead& head) {
  in >> head.messageId >> head.size;
  if (head.size >= 0 && head.size <= in.Remaining()) return true;
  // The message id stays set, but a caller that goes on reads no data.
  head.size = 0;
  return false;
}

MessageBoxRequest ReadMessageBoxMessage(my_input_stream& in) {
  MessageBoxRequest request;
  // A damaged count makes this consume the whole payload, and the flags then read as zero bytes.
  in.ReadWstring(request.text);
  in >> request.flags;
  return request;
}

void* ReadIdleClientMessage(my_input_stream& in) {
  std::uint64_t address = 0;
  in >> address;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}

// `form` is not sent, so the reader must use the same one. A per-voice value of variable size with
// 10 bytes and no stamp has a length of 1 + 4 + 4 + 4 + 10 = 23.
void WritePatchValueMessage(my_output_stream& out, std::int32_t handle, PatchValueForm form,
                            const PatchValueHead& head, const void* value) {
  const std::int32_t size = head.size < 0 ? 0 : head.size;
  const std::int32_t stampSize = head.stamp != 0 ? static_cast<std::int32_t>(sizeof head.stamp) : 0;
  const std::int32_t length =
      1 + 4 + (form.perVoice ? 4 : 0) + (form.variableSize ? 4 : 0) + size + stampSize;
  WriteFrameHeader(out, handle, kMsgPatchValue, length);
  out << head.noAutomation << head.program;
  if (form.perVoice) out << head.voice;
  if (form.variableSize) out << size;
  out.Write(value, size);
  if (stampSize != 0) out << head.stamp;
}

// Stops in front of the value. A stamp, if sent, lies behind the value and is not read into `head`
// here.
bool ReadPatchValueHead(my_input_stream& in, PatchValueForm form, PatchValueHead& head) {
  in >> head.noAutomation >> head.program;
  head.voice = 0;
  if (form.perVoice) in >> head.voice;
  if (!form.variableSize) {
    head.size = in.Remaining();
    // Without a size word the value is all that remains, unless that is exactly the fixed size
    // plus a stamp. Any other remainder is passed on whole for the caller to judge.
    if (form.fixedSize > 0 &&
        head.size == form.fixedSize + static_cast<std::int32_t>(sizeof head.stamp))
      head.size = form.fixedSize;
    return true;
  }
  in >> head.size;
  if (head.size >= 0 && head.size <= in.Remaining()) return true;
  head.size = 0;
  return false;
}

std::int32_t PatchValuesEntrySize(bool variableSize, std::int32_t valueSize) {
  return 8 + (variableSize ? 4 : 0) + valueSize;
}

// `payloadSize` covers the flag byte, the entries and the 4-byte terminator: two entries with
// fixed 4-byte values give 1 + 2 * 12 + 4 = 29.
void WritePatchValuesBegin(my_output_stream& out, std::int32_t handle, std::int32_t payloadSize,
                           std::uint8_t noAutomation) {
  WriteFrameHeader(out, handle, kMsgPatchValue, payloadSize);
  out << noAutomation;
}

void WritePatchValuesEntry(my_output_stream& out, std::int32_t voice, std::int32_t program,
                           bool variableSize, const void* value, std::int32_t valueSize) {
  out << voice << program;
  if (variableSize) out << valueSize;
  out.Write(value, valueSize);
}

// Stands where the next entry's voice would be, so entries must have voices of 0 or more.
void WritePatchValuesEnd(my_output_stream& out) { out << std::int32_t{-1}; }

bool ReadPatchValuesEntryHead(my_input_stream& in, bool variableSize, std::int32_t fixedSize,
                              PatchValueHead& entry) {
  in >> entry.voice;
  // The normal end of the list; false is also the result for a damaged entry.
  if (entry.voice < 0) return false;
  in >> entry.program;
  entry.size = fixedSize;
  if (variableSize) in >> entry.size;
  // An entry also leaves room for the terminator after it.
  if (entry.size >= 0 && entry.size <= in.Remaining() - 4) return true;
  // A missing terminator ends here too: an exhausted stream gives voice 0, and Remaining() - 4 is
  // then -4, below every accepted size.
  entry.size = 0;
  return false;
}

}  // namespace quillon
