// CPlugin2: the host callback of an older-SDK module's GUI part, one small handler per opcode.
// Addresses of visual objects that module code passes are accepted only when they are one of
// this document's registered faces.
#include <cstring>

#include "document/docob/IDocument.h"
#include "document/modules/CPlugin.h"
#include "document/plugs/CPlug4.h"
#include "document/plugs/GuiPlugValues.h"
#include "document/plugs/IPlug.h"
#include "document/plugs/PlugDescriptionSelfContained.h"
#include "document/plugs/Plug_decorator_sdk2.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/module/PinDatatype.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "engine/queue/interThreadQue.h"
#include "engine/text/CodePages.h"
#include "engine/text/NumberText.h"
#include "platform/text/TextCodec.h"
#include "registry/Module_Info_Plugin.h"

namespace quillon {
namespace {

using namespace oldsdk;

// Largest "sdk" message a GUI part may send to its DSP side.
constexpr std::intptr_t kMaxDspMessage = 1 << 20;

}  // namespace

// The position in the table is the opcode: Redraw answers 0, GetPinText 7, Nothing 9. A new
// handler goes at the end, with kGuiHostLastOpcode raised, since an insertion would shift the
// later opcodes. A table shorter than its declared size would end in null pointers, which
// OnGuiHostCall doesn't test for.
const CPlugin2::GuiHandler CPlugin2::kGuiHandlers[kGuiHostLastOpcode + 1] = {
    &CPlugin2::Redraw,       &CPlugin2::GetHandle,      &CPlugin2::SendToDsp,
    &CPlugin2::SetFaceSize,  &CPlugin2::SetKeepsLarger, &CPlugin2::PinCount,
    &CPlugin2::SetPinText,   &CPlugin2::GetPinText,     &CPlugin2::AddPin,
    &CPlugin2::Nothing,      &CPlugin2::TextStyle,      &CPlugin2::SetFaceMode,
    &CPlugin2::WindowOf,     &CPlugin2::SetFaceFlags,   &CPlugin2::GetPinValue,
    &CPlugin2::SetPinValue,  &CPlugin2::SetPinMetadata, &CPlugin2::CopyPinText,
    &CPlugin2::Capture,      &CPlugin2::Release,        &CPlugin2::HasCapture,
    &CPlugin2::CallVstHost,  &CPlugin2::SetIdle,        &CPlugin2::LibraryPath,
    &CPlugin2::ResolvePath,  &CPlugin2::Version,        &CPlugin2::RemovePin,
    &CPlugin2::ParentOf,     &CPlugin2::MapBetween,     &CPlugin2::MapToScreen,
    &CPlugin2::InvalidateOn, &CPlugin2::IsLoaded,       &CPlugin2::IsWired,
};

std::intptr_t CPlugin2::OnGuiHostCall(std::int32_t opcode, std::intptr_t index, std::intptr_t value,
                                      void* pointer, float option) {
  // Keeps the opcode inside the table. An unknown opcode gets 0, which is also what many handlers
  // return after doing their work.
  if (opcode < 0 || opcode > kGuiHostLastOpcode) return 0;
  return (this->*kGuiHandlers[opcode])(index, value, pointer, option);
}

std::intptr_t CPlugin2::Redraw(std::intptr_t, std::intptr_t, void*, float) {
  Notify(docob_code::kRedrawFaces, 0);
  return 0;
}

std::intptr_t CPlugin2::GetHandle(std::intptr_t, std::intptr_t, void*, float) {
  // Qualified because the four-argument handler of the same name hides the inherited GetHandle().
  return CDocOb::GetHandle();
}

std::intptr_t CPlugin2::SendToDsp(std::intptr_t size, std::intptr_t messageId, void* bytes, float) {
  // The size is tested as a full intptr_t, before it is narrowed to int32. A message that is not
  // sent also returns 0, so the result says nothing about delivery.
  if (size < 0 || size > kMaxDspMessage || (size > 0 && !bytes) || !IsDspSideActive()) return 0;
  interThreadQue* queue = GetDocument()->GetGuiToDspQueue();
  if (!queue) return 0;
  const auto n = static_cast<std::int32_t>(size);
  my_output_stream& out = queue->PublishingStream();
  // The frame length counts the two int32 fields as well: 12 bytes of data make a length of 20.
  // OnQueMessage expects the same order from the DSP side: id, size, bytes.
  WriteFrameHeader(out, CDocOb::GetHandle(), kMsgSdk, n + 8);
  out << static_cast<std::int32_t>(messageId) << n;
  if (n > 0) out.Write(bytes, n);
  return 0;
}

std::intptr_t CPlugin2::SetFaceSize(std::intptr_t width, std::intptr_t height, void*, float) {
  // Only stored, with no notice to the views. A width of 0 or less makes HasFaceOn answer false
  // for every view.
  faceWidth_ = static_cast<std::int32_t>(width);
  faceHeight_ = static_cast<std::int32_t>(height);
  return 0;
}

std::intptr_t CPlugin2::SetKeepsLarger(std::intptr_t index, std::intptr_t, void*, float) {
  // Changes one bit and keeps the others: flags 2 become 3 for an index of 1, and 2 again for an
  // index of 0. SetFaceFlags, in contrast, replaces them all.
  faceFlags_ = index >= 1 ? faceFlags_ | kFaceKeepsLargerSize : faceFlags_ & ~kFaceKeepsLargerSize;
  return 0;
}

std::intptr_t CPlugin2::PinCount(std::intptr_t, std::intptr_t, void*, float) {
  return static_cast<std::intptr_t>(Plugs().size());
}

// A GUI pin's text goes through its bound text value or control; any other pin's is its value
// text.
std::intptr_t CPlugin2::SetPinText(std::intptr_t index, std::intptr_t, void* text, float) {
  IPlug* plug = PlugAt(index);
  if (!plug || !text) return 0;
  const char* narrow = static_cast<const char*>(text);
  // The same pin flag picks the code page here and in GetPinText, so both directions use one
  // encoding for a pin.
  const std::u16string wide = UsesCp1252(*plug) ? Cp1252ToWstring(narrow) : AnsiToWstring(narrow);
  if (plug->IsGuiPin())
    WriteGuiPlugText(*plug, wide);
  else
    plug->SetDefault(wide);
  return 0;
}

// The result points into text_, so it holds only until the next GetPinText call or the end of the
// document; the library must copy what it wants to keep.
std::intptr_t CPlugin2::GetPinText(std::intptr_t index, std::intptr_t, void*, float) {
  IPlug* plug = PlugAt(index);
  if (!plug) return 0;
  const std::u16string value = PinText(*plug);
  if (UsesCp1252(*plug)) {
    // One byte per UTF-16 unit plus the terminator: "abc" gets 4 bytes. After the conversion the
    // string is cut at the terminator, back to 3.
    text_.assign(value.size() + 1, '\0');
    WstringToCp1252Buffer(value, text_.data(), static_cast<std::int32_t>(text_.size()));
    text_.resize(std::strlen(text_.c_str()));
  } else {
    text_ = WstringToAnsi(value);
  }
  return reinterpret_cast<std::intptr_t>(text_.c_str());
}

std::intptr_t CPlugin2::AddPin(std::intptr_t datatype, std::intptr_t direction, void* name, float) {
  if (!name || !IsPinDatatype(static_cast<std::int32_t>(datatype))) return 0;
  SelfContainedPin pin;
  // The next free position: with pins 0 to 2 present, the new one is 3.
  pin.pinIndex = static_cast<std::int32_t>(Plugs().size());
  pin.name = AnsiToWstring(static_cast<const char*>(name));
  pin.datatype = static_cast<std::int32_t>(datatype);
  pin.direction = direction == 1 ? kDirIn : kDirOut;
  // Direction 1 is an input and 0 an output; a value such as 2 gives an output that is also
  // minimised.
  pin.minimised = direction != 0 && direction != 1;
  auto* plug = new CPlugSdk2Dynamic(this, new PlugDescriptionSelfContained(std::move(pin)));
  AddPlugAndNotify(plug);
  plug->InsertDecorator(new Plug_decorator_sdk2);
  plug->ConnectParameter(false);
  return 0;
}

// Keeps opcode 9 answered, so the opcodes after it keep their places.
std::intptr_t CPlugin2::Nothing(std::intptr_t, std::intptr_t, void*, float) { return 0; }

// The style of that name in the skin of one of our faces.
std::intptr_t CPlugin2::TextStyle(std::intptr_t face, std::intptr_t name, void* info, float) {
  IOlderSdkFace* own = FaceAt(face);
  if (!own || !name || !info) return 0;
  // Zeroed first, so a value the face leaves unset reaches the library as 0. The info buffer must
  // have room for five int32, 20 bytes.
  std::int32_t values[5] = {};
  const std::intptr_t font =
      own->TextStyle(AnsiToWstring(reinterpret_cast<const char*>(name)), values);
  std::memcpy(info, values, sizeof values);
  return font;
}

std::intptr_t CPlugin2::SetFaceMode(std::intptr_t index, std::intptr_t, void*, float) {
  // Any nonzero index is stored as 1. It has to be set before PanelPart first makes the panel
  // part, which goes by the mode of that moment.
  faceMode_ = index != 0 ? 1 : 0;
  return 0;
}

std::intptr_t CPlugin2::WindowOf(std::intptr_t face, std::intptr_t, void*, float) {
  IOlderSdkFace* own = FaceAt(face);
  return own ? own->WindowHandle() : 0;
}

std::intptr_t CPlugin2::SetFaceFlags(std::intptr_t index, std::intptr_t, void*, float) {
  faceFlags_ = static_cast<std::int32_t>(index);
  return 0;
}

std::intptr_t CPlugin2::GetPinValue(std::intptr_t index, std::intptr_t, void* out, float) {
  IPlug* plug = PlugAt(index);
  // A missing pin is the one case that answers 1; a null out pointer or a datatype without a case
  // below answers 0 and writes nothing.
  if (!plug) return 1;
  if (!out) return 0;
  if (plug->IsGuiPin()) {
    ReadGuiPlugNumber(*plug, out);
    return 0;
  }
  const std::u16string text = plug->GetValueText();
  switch (plug->GetDatatype()) {
    case kDtEnum:
    case kDtBool:
    case kDtInt: {
      // The value text is parsed on each call: "42" on an int pin puts the 4-byte integer 42 into
      // the buffer. The memcpy needs no particular alignment there.
      const std::int32_t value = StringToInt(text, 10);
      std::memcpy(out, &value, sizeof value);
      break;
    }
    case kDtFloat: {
      const float value = StringToFloat(text);
      std::memcpy(out, &value, sizeof value);
      break;
    }
    default:
      break;
  }
  return 0;
}

std::intptr_t CPlugin2::SetPinValue(std::intptr_t index, std::intptr_t value, void*, float number) {
  // Which argument counts depends on the pin: enum, bool and int pins take value, float pins take
  // number, and a GUI pin is given both.
  IPlug* plug = PlugAt(index);
  if (!plug) return 0;
  if (plug->IsGuiPin()) {
    WriteGuiPlugNumber(*plug, static_cast<std::int32_t>(value), number);
    return 0;
  }
  switch (plug->GetDatatype()) {
    case kDtEnum:
    case kDtBool:
    case kDtInt:
      plug->SetDefault(IntToString(static_cast<std::int32_t>(value)));
      break;
    case kDtFloat:
      plug->SetDefault(FloatToString(number, -1));
      break;
    default:
      break;
  }
  return 0;
}

// Item lists and file extensions live in the GUI pins' values.
std::intptr_t CPlugin2::SetPinMetadata(std::intptr_t index, std::intptr_t, void* text, float) {
  IPlug* plug = PlugAt(index);
  if (plug && text && plug->IsGuiPin())
    WriteGuiPlugMetadata(*plug, AnsiToWstring(static_cast<const char*>(text)));
  return 0;
}

std::intptr_t CPlugin2::CopyPinText(std::intptr_t index, std::intptr_t size, void* buffer, float) {
  IPlug* plug = PlugAt(index);
  if (!plug) return 0;
  const std::u16string text = PinText(*plug);
  // A size of 0 asks for the room needed in char16_t units, terminator included: "gain" answers 5.
  // A second call with a buffer then copies the text and returns 0.
  if (size == 0) return static_cast<std::intptr_t>(text.size()) + 1;
  if (buffer && size > 0)
    CopyWstringToBuffer(text, static_cast<char16_t*>(buffer), static_cast<std::int32_t>(size));
  return 0;
}

std::intptr_t CPlugin2::Capture(std::intptr_t, std::intptr_t, void* record, float) {
  // The face is looked up in faces_ again, so a record of a face that has since detached does
  // nothing.
  if (IOlderSdkFace* face = FaceOfRecord(record)) face->CaptureMouse(true);
  return 0;
}

std::intptr_t CPlugin2::Release(std::intptr_t, std::intptr_t, void* record, float) {
  if (IOlderSdkFace* face = FaceOfRecord(record)) face->CaptureMouse(false);
  return 0;
}

std::intptr_t CPlugin2::HasCapture(std::intptr_t, std::intptr_t, void* record, float) {
  IOlderSdkFace* face = FaceOfRecord(record);
  return face && face->HoldsMouse() ? 1 : 0;
}

// The module's code runs in our process already: passing its call on is no new trust.
std::intptr_t CPlugin2::CallVstHost(std::intptr_t, std::intptr_t, void* record, float) {
  IDocument* document = GetDocument();
  IQnAudioMaster* engine = document ? document->GetEngine() : nullptr;
  if (!record || !engine) return 0;
  const auto& call = *static_cast<const VstCallRecord*>(record);
  return engine->CallHost(call.opcode, call.index, call.value, call.pointer, call.option);
}

std::intptr_t CPlugin2::SetIdle(std::intptr_t index, std::intptr_t, void*, float) {
  // Only switches the request on or off; the idle call itself reaches the GUI part through OnIdle.
  if (index != 0)
    RequestIdle();
  else
    CancelIdle();
  return 0;
}

std::intptr_t CPlugin2::LibraryPath(std::intptr_t, std::intptr_t size, void* buffer, float) {
  auto* type = dynamic_cast<Module_Info_Plugin*>(GetModuleType());
  if (type && buffer && size > 0)
    CopyWstringToBuffer(type->LibraryPath(), static_cast<char16_t*>(buffer),
                        static_cast<std::int32_t>(size));
  return 0;
}

std::intptr_t CPlugin2::ResolvePath(std::intptr_t, std::intptr_t size, void* name, float) {
  IDocument* document = GetDocument();
  if (!document || !name || size <= 0) return 0;
  auto* text = static_cast<char16_t*>(name);
  // The buffer is input and output at once: the short name, which must end in a null, is copied
  // out before the result overwrites it. The size limits only the result.
  const std::u16string shortName(text, std::char_traits<char16_t>::length(text));
  CopyWstringToBuffer(document->ResolveFilename(shortName, u""), text,
                      static_cast<std::int32_t>(size));
  return 0;
}

std::intptr_t CPlugin2::Version(std::intptr_t, std::intptr_t, void*, float) { return 2; }

std::intptr_t CPlugin2::RemovePin(std::intptr_t index, std::intptr_t, void*, float) {
  IPlug* plug = PlugAt(index);
  if (!plug) return 0;
  // The plug pointer isn't used after this. Pins are addressed by position, so with four pins,
  // removing 1 makes the former pin 2 answer to 1.
  RemovePlug(plug);
  if (CDocOb* parent = GetParent())
    parent->NotifyChange(docob_code::kChildPlugsChanged, CUG::GetHandle());
  return 0;
}

std::intptr_t CPlugin2::ParentOf(std::intptr_t face, std::intptr_t, void*, float) {
  IOlderSdkFace* own = FaceAt(face);
  return own ? reinterpret_cast<std::intptr_t>(own->ParentObject()) : 0;
}

std::intptr_t CPlugin2::MapBetween(std::intptr_t face, std::intptr_t other, void* point, float) {
  IOlderSdkFace* from = FaceAt(face);
  IOlderSdkFace* to = FaceAt(other);
  // Both faces and the point are needed; otherwise the point stays as the caller gave it. On
  // success it is converted in place, and the return value is 0 either way.
  if (!from || !to || !point) return 0;
  auto& p = *static_cast<platform::POINT*>(point);
  p = from->OffsetTo(*to, p);
  return 0;
}

std::intptr_t CPlugin2::MapToScreen(std::intptr_t face, std::intptr_t, void* point, float) {
  IOlderSdkFace* own = FaceAt(face);
  if (!own || !point) return 0;
  auto& p = *static_cast<platform::POINT*>(point);
  p = own->MapToScreen(p);
  return 0;
}

std::intptr_t CPlugin2::InvalidateOn(std::intptr_t face, std::intptr_t, void* rect, float) {
  IOlderSdkFace* own = FaceAt(face);
  if (own && rect) own->InvalidateFaceRect(*static_cast<const platform::RECT*>(rect));
  return 0;
}

std::intptr_t CPlugin2::IsLoaded(std::intptr_t, std::intptr_t, void*, float) {
  IDocument* document = GetDocument();
  return document && document->IsLoaded() ? 1 : 0;
}

std::intptr_t CPlugin2::IsWired(std::intptr_t index, std::intptr_t, void*, float) {
  IPlug* plug = PlugAt(index);
  // An index with no pin answers 0, just like a pin without such a line.
  return plug && plug->HasLineToEnabledModule() ? 1 : 0;
}

}  // namespace quillon
