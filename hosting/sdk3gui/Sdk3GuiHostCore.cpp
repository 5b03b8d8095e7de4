/*
 * Joins a module's native GUI part to its panel object and carries pin values, messages, menu
 * items and host queries between them. MakePart comes first: it creates the pins and stores the
 * part's user interface in gui_, which later calls test before they reach the part. ForwardPin and
 * pinTransmit carry values in opposite directions and share transmitting_ to stop echoes. For
 * menus, AddMenuItems lends the builder through menu_, the part calls addContextMenuItem back, and
 * RunMenuCommand returns the chosen index to it.
 */
#include "hosting/sdk3gui/Sdk3GuiHostCore.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "document/docob/IDocument.h"
#include "document/modules/CUG.h"
#include "engine/sdk3/ProtectedFile.h"
#include "engine/sdk3/Sdk3HostAnswers.h"
#include "engine/sdk3/ug_plugin3.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinFactory.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/SkinManager.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "registry/Module_Info3.h"

namespace quillon {

namespace {

constexpr std::int32_t kMenuGroup = 100;
// Item indexes whose command stays in the range GUI objects answer.
constexpr std::int32_t kLastItemIndex = menu_command::kLastRunning - menu_command::kFirstRunning;
// addContextMenuItem flags: a check mark, greyed.
constexpr std::int32_t kItemChecked = 0x8;
constexpr std::int32_t kItemGreyed = 0x1;

}  // namespace

// The id span is kept, not copied, so the array behind it must outlive this object.
Sdk3GuiHostCore::Sdk3GuiHostCore(Module_Info3_base& type, CVisualOb& visual, HasGuiPins& pins,
                                 qnsdk::IMpUnknown& graphicsHost,
                                 std::span<const qnsdk::MpGuid> graphicsIds)
    : type_(type),
      visual_(visual),
      pins_(pins),
      graphicsHost_(graphicsHost),
      graphicsIds_(graphicsIds) {}

// Drops only the user interface reference; the graphics reference from MakePart belongs to its
// caller.
Sdk3GuiHostCore::~Sdk3GuiHostCore() {
  if (gui_) Guard([this] { return gui_->release(); });
}

std::u16string Sdk3GuiHostCore::Name() const { return type_.GetNameText(); }

void* Sdk3GuiHostCore::MakePart(const qnsdk::MpGuid& graphicsId) {
  // The part receives this host while it is being created, so the pins are made first and are
  // there if it asks for them.
  MakePins();
  qnsdk::IMpUnknown* part = type_.CreateGuiPart(this);
  if (!part) return nullptr;
  void* gui = nullptr;
  void* graphics = nullptr;
  // Each successful query gives a reference of its own, so the creation reference can be released
  // at the end and the part lives on through the queried ones.
  Guard([&] {
    if (part->queryInterface(qnsdk::kIidMpUserInterface, &gui) != qnsdk::kMpOk) gui = nullptr;
    if (part->queryInterface(graphicsId, &graphics) != qnsdk::kMpOk) graphics = nullptr;
    return part->release();
  });
  gui_ = static_cast<qnsdk::IMpUserInterface*>(gui);
  if (!gui_) {
    platform::MessageBox(u"SDK3 Module '" + Name() + u"': its GUI class offers no user interface.",
                         platform::MB_ICONERROR);
    // The caller gets null and cannot release this reference, so it is given back here.
    if (graphics) Guard([&] { return static_cast<qnsdk::IMpUnknown*>(graphics)->release(); });
    return nullptr;
  }
  return graphics;
}

void Sdk3GuiHostCore::MakePins() {
  for (const auto& [index, description] : type_.GuiPlugs()) {
    const ClassFactory* factory = GuiPinFactoryTable(description->GetDatatype());
    // A datatype without a factory leaves its index without a pin; ForwardPin and pinTransmit then
    // find null there and stop.
    if (!factory) continue;
    IGuiPin* pin = factory->CreatePin(description->GetDirection(), false).release();
    // A refused pin is still owned here, since release() took it out of its smart pointer.
    if (!pins_.AddPin(index, pin, true)) {
      delete pin;
      continue;
    }
    if (auto* owned = dynamic_cast<GuiPin*>(pin))
      owned->AddDelegate(new GuiPinUpdateDelegate_C(pins_, index));
  }
}

void Sdk3GuiHostCore::Initialize() {
  if (gui_) Guard([this] { return gui_->initialize(); });
}

void Sdk3GuiHostCore::ForwardPin(std::int32_t index, std::int32_t voice) {
  IGuiPin* pin = pins_.FindPin(index);
  // A value the part is sending right now is not handed back to it.
  if (!gui_ || !pin || index == transmitting_) return;
  void* data = nullptr;
  std::int32_t size = 0;
  pin->GetRaw(&data, &size, voice);
  Guard([&] {
    // The value goes in before the notice, so the part can already read it when notifyPin runs.
    gui_->setPin(index, voice, size, data);
    return gui_->notifyPin(index, voice);
  });
  // The raw copy belongs to this method. Guard swallows a throw, so the buffer is freed on that
  // path too, and freeing null does nothing.
  std::free(data);
}

bool Sdk3GuiHostCore::OnModelNotice(Notifier* source, std::int32_t code) {
  // The null test on source matters: without it, a null source would equal a missing model and
  // pass as a match.
  if (code != docob_code::kExternalGuiData || !source ||
      source != static_cast<Notifier*>(visual_.GetModel()))
    return false;
  const auto* model = dynamic_cast<CUG2*>(visual_.GetModel());
  const CUG2::SdkMessage* message = model ? model->CurrentSdkMessage() : nullptr;
  if (gui_ && message)
    Guard(
        [&] { return gui_->receiveMessageFromAudio(message->id, message->size, message->bytes); });
  // The notice counts as handled even when there is no part or no current message, so the visual's
  // own OnNotify does not see it.
  return true;
}

void Sdk3GuiHostCore::AddMenuItems(ContextMenuBuilder& builder) {
  if (!gui_) return;
  menu_ = &builder;
  Guard([this] { return gui_->onCreateContextMenu(); });
  // Reached even if the part throws, so the builder pointer does not outlast this call and
  // addContextMenuItem refuses later calls.
  menu_ = nullptr;
}

bool Sdk3GuiHostCore::RunMenuCommand(std::int32_t id) {
  // Commands run from 41301: 41303 reaches the part as index 2. An id in the range is claimed even
  // without a part.
  if (id < menu_command::kFirstRunning || id > menu_command::kFirstRunning + kLastItemIndex)
    return false;
  if (gui_) Guard([&] { return gui_->onContextMenu(id - menu_command::kFirstRunning); });
  return true;
}

std::int32_t Sdk3GuiHostCore::FontInfo(CVisualOb& visual, const char16_t* style,
                                       qnsdk::MpFontInfo* info, void** font) {
  if (!info || !font) return qnsdk::kMpFail;
  skins::SkinInfo* skin = visual.GetSkin();
  if (!skin) return qnsdk::kMpFail;
  // A null style name is looked up as an empty one.
  const skins::TextStyle& found = skin->FindStyle(style ? std::u16string_view(style) : u"");
  const skins::CachedFont cached = skins::SkinManager::Instance().LookupFont(found);
  *info = {found.size, found.colour, found.background, found.flags, cached.averageHeight};
  *font = cached.font.get();
  return qnsdk::kMpOk;
}

std::int32_t Sdk3GuiHostCore::queryInterface(const qnsdk::MpGuid& iid, void** object) {
  if (!object) return qnsdk::kMpFail;
  if (iid == qnsdk::kIidMpUnknown || iid == qnsdk::kIidMpUserInterfaceHost) {
    *object = static_cast<qnsdk::IMpUserInterfaceHost*>(this);
    return qnsdk::kMpOk;
  }
  // These ids are answered with the separate graphics host object, because the drawing calls are
  // implemented there and not in this class.
  if (std::find(graphicsIds_.begin(), graphicsIds_.end(), iid) != graphicsIds_.end()) {
    *object = &graphicsHost_;
    return qnsdk::kMpOk;
  }
  *object = nullptr;
  return qnsdk::kMpNoSupport;
}

std::int32_t Sdk3GuiHostCore::pinTransmit(std::int32_t pinId, std::int32_t size, const void* data,
                                          std::int32_t voice) {
  IGuiPin* pin = pins_.FindPin(pinId);
  if (!pin || size < 0 || (size > 0 && !data)) return qnsdk::kMpFail;
  // Saving the outer pin lets transmits nest. If setting pin 3 makes the part transmit pin 5, the
  // field goes -1, 3, 5, 3, -1, so pin 3 is still guarded after the inner call returns.
  const std::int32_t outer = transmitting_;
  transmitting_ = pinId;  // its own value does not come back to it
  pin->SetFromRaw(data, size, voice);
  transmitting_ = outer;
  return qnsdk::kMpOk;
}

std::int32_t Sdk3GuiHostCore::sendMessageToAudio(std::int32_t id, std::int32_t size,
                                                 const void* data) {
  // Null data is accepted only with size 0, an empty message.
  if (size < 0 || (size > 0 && !data)) return qnsdk::kMpFail;
  if (size > ug_plugin3::kMaxGuiMessage) {
    platform::MessageBox(u"SDK3 Module '" + Name() + u"' : A message of " +
                             platform::Utf8ToUtf16(std::to_string(size)) +
                             u" bytes is too large to send to its audio part; it was not sent.",
                         platform::MB_ICONERROR);
    return qnsdk::kMpFail;
  }
  // With a model that is no CUG, or none, nothing is sent and the answer is still kMpOk.
  if (auto* module = dynamic_cast<CUG*>(visual_.GetModel())) module->SendSdkMessage(id, size, data);
  return qnsdk::kMpOk;
}

std::int32_t Sdk3GuiHostCore::getHandle(std::int32_t* handle) {
  // Without a model the handle is -1.
  return qnsdk::Answer(handle, visual_.GetModel() ? visual_.ModelHandle() : -1);
}

std::int32_t Sdk3GuiHostCore::getHostId(std::int32_t maxChars, char16_t* text) {
  return qnsdk::CopyText(qnsdk::kHostId, maxChars, text);
}

std::int32_t Sdk3GuiHostCore::getHostVersion(std::int32_t* version) {
  return qnsdk::Answer(version, qnsdk::kGuiHostVersion);
}

std::int32_t Sdk3GuiHostCore::createPinIterator(void** iterator) {
  if (!iterator) return qnsdk::kMpFail;
  return pins_.CreatePinIterator(iterator);
}

std::int32_t Sdk3GuiHostCore::resolveFilename(const char16_t* name, std::int32_t maxChars,
                                              char16_t* text) {
  const std::u16string shortName = name ? name : u"";
  // Without a document the name is copied back unresolved, and a null name counts as empty.
  IDocument* document = visual_.GetModel() ? visual_.GetModel()->GetDocument() : nullptr;
  return qnsdk::CopyText(document ? document->ResolveFilename(shortName, u"") : shortName, maxChars,
                         text);
}

std::int32_t Sdk3GuiHostCore::addContextMenuItem(const char16_t* text, std::int32_t index,
                                                 std::int32_t flags) {
  if (!menu_ || !text || index < 0 || index > kLastItemIndex) return qnsdk::kMpFail;
  // Grey is tested first, so flags 0x9 give a greyed item without the checked kind.
  const MenuItemKind kind = (flags & kItemGreyed)    ? MenuItemKind::greyed
                            : (flags & kItemChecked) ? MenuItemKind::checked
                                                     : MenuItemKind::plain;
  // The builder runs it as 41301 + index on this object.
  menu_->AddVisualItem(&visual_, index, text, kMenuGroup, kind);
  return qnsdk::kMpOk;
}

std::int32_t Sdk3GuiHostCore::getPinCount(std::int32_t* count) {
  if (!count) return qnsdk::kMpFail;
  *count = pins_.PinCount();
  return qnsdk::kMpOk;
}

std::int32_t Sdk3GuiHostCore::openProtectedFile(const char16_t* name,
                                                qnsdk::IProtectedFile** file) {
  if (!file) return qnsdk::kMpFail;
  // A missing document or name stores null in the output, which the return line turns into
  // kMpFail.
  IDocument* document = visual_.GetModel() ? visual_.GetModel()->GetDocument() : nullptr;
  *file = document && name ? document->OpenProtectedFile(name) : nullptr;
  return *file ? qnsdk::kMpOk : qnsdk::kMpFail;
}

}  // namespace quillon
