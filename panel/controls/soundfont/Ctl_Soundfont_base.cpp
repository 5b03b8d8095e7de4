/*
 * Keeps one parameter text, a file path plus channel table, in step with the loaded SoundFont
 * bank, the "Bank" and "Patch" plugs and the DSP side. A value notice runs NotifyFlag31 and
 * ApplyParameter, which loads the file and then applies its table. Choices from menus and plugs
 * change table_ first, then reach the bank directly or, while a DSP side is active, through the
 * link and a notification. StoreChannelTable writes table_ back into the parameter, and Refresh
 * brings the selections held by the DSP side or the bank back into table_.
 */
#include "panel/controls/soundfont/Ctl_Soundfont_base.h"

#include <cstdio>

#include "document/docob/IDocument.h"
#include "engine/midi/MidiStatus.h"
#include "engine/module/ModuleDescription.h"
#include "engine/soundfont/SoundFontLink.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/ownerdrawn/DropMark.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/TextStyleScope.h"
#include "platform/files/Files.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_Soundfont_base, Ctl_SelfDrawing, 1)
QUILLON_IMPLEMENT_SERIAL(Cosc_sf, Ctl_Soundfont_base, 1)
QUILLON_IMPLEMENT_SERIAL(Ctl_SamplePlay2, Ctl_Soundfont_base, 1)

namespace {

constexpr std::int32_t kCurrentPatch = -1;
constexpr std::int32_t kDrumBank = 128;
// The highest bank number, so loops run up to and including it (129 banks), while kPresets is a
// count and its loops stop before it.
constexpr std::int32_t kLastBank = 128;
constexpr std::int32_t kPresets = 128;
constexpr std::int32_t kFaceMenuGroup = 100;
constexpr std::int32_t kMarkLeft = 92, kMarkRight = 100, kMarkDepth = 4;

template <typename... Args>
std::u16string Printed(const char* format, Args... args) {
  // Text beyond 63 characters would be cut, so callers format only numbers here and append preset
  // names afterwards.
  char text[64];
  std::snprintf(text, sizeof text, format, args...);
  return platform::Utf8ToUtf16(text);
}

std::u16string Joined(const std::vector<std::u16string>& items) {
  std::u16string text;
  for (const std::u16string& item : items) text += (text.empty() ? u"" : u",") + item;
  return text;
}

}  // namespace

Ctl_Soundfont_base::Ctl_Soundfont_base() : Ctl_Soundfont_base(nullptr) {}

// The link is made once and not replaced later. Describe shares this same object with the DSP
// side, so banks published afterwards arrive there without a new description.
Ctl_Soundfont_base::Ctl_Soundfont_base(Module_Info* type)
    : Ctl_SelfDrawing(type), link_(std::make_shared<SoundFontLink>()) {
  SetDatatype(kDtText);
}

Ctl_Soundfont_base::~Ctl_Soundfont_base() = default;

SoundFontBank* Ctl_Soundfont_base::Bank() const { return link_->Current(); }

void Ctl_Soundfont_base::Describe(ModuleDescription& description) { description.link = link_; }

// Decides who changes the bank's channels: when true, changes go through PublishTable and a
// kSelection notice; when false, this class writes to the bank itself.
bool Ctl_Soundfont_base::HasDspSide() { return GetDspObject() && IsDspSideActive(); }

// ---- The parameter ----

IGuiHostParameter* Ctl_Soundfont_base::FileParameter() {
  IPlug* plug = FindPlugByName(u"File Name");
  return plug ? ControlParameterFields(*this, plug) : nullptr;
}

// The patch parameter holds the text; a project that left it empty may name the file in the
// plug's stored value instead.
std::u16string Ctl_Soundfont_base::ParameterText() {
  const std::u16string text = TextOfValue(FileParameter(), kCurrentPatch);
  if (!text.empty()) return text;
  IPlug* plug = FindPlugByName(u"File Name");
  return plug ? plug->GetDefault() : std::u16string();
}

// Writes both places because ParameterText falls back to the plug's stored value: if an unload
// cleared only the parameter, the old file name would come back. The patch number is ignored. Once
// connected, the closing notice applies the text at once.
void Ctl_Soundfont_base::SetFromText(std::int32_t /*patch*/, const std::u16string& text) {
  SetValueField(FileParameter(), kCurrentPatch, text);
  if (IPlug* plug = FindPlugByName(u"File Name")) plug->SetDefaultQuietly(text);
  NotifyFlag31(true);
}

// On the first call connected_ turns true only after the base has run, so value notices raised in
// between are dropped and the text is applied once, by the explicit call. connecting_ spans that
// call to keep ApplyChannelTable from writing the parameter back.
void Ctl_Soundfont_base::ConnectParameters(bool connect) {
  connecting_ = true;
  Ctl_SelfDrawing::ConnectParameters(connect);
  connected_ = true;
  if (connect) NotifyFlag31(false);
  connecting_ = false;
}

void Ctl_Soundfont_base::NotifyFlag31(bool edited) {
  if (!connected_) return;
  Ctl_SelfDrawing::NotifyFlag31(edited);
  ApplyParameter();
}

// The file must come before the table, which needs a bank to act on. An empty path changes nothing
// here, so the unload command has to remove the bank itself.
void Ctl_Soundfont_base::ApplyParameter() {
  const SoundFontParameterText parts = SplitParameterText(ParameterText());
  if (parts.path.empty()) return;
  LoadFile(parts.path);
  ApplyChannelTable(parts.table);
}

void Ctl_Soundfont_base::LoadFile(const std::u16string& path) {
  // Compares the path as the parameter spells it, before it is resolved. This early return makes
  // it cheap to apply the parameter again after each stored selection.
  if (path == loadedPath_) return;
  // Stays empty if the load fails, so the next value notice tries the same path again.
  loadedPath_.clear();
  tableText_ = u"x";  // the next table is applied whatever it is
  IDocument* document = GetDocument();
  const std::u16string resolved = document ? document->ResolveFilename(path, u"sf2") : path;
  auto bank = std::make_unique<SoundFontBank>();
  const std::optional<std::filesystem::path> found =
      platform::FindIgnoringCase(platform::NativePath(resolved));
  // A result of LoadFile that tests true counts as a failure. The test for a missing file comes
  // first because found may be dereferenced only when it holds a path.
  if (!found || bank->LoadFile(*found)) {
    link_->Publish(nullptr);
    platform::MessageBox(GetTitle() + u": Can't load file: " + path,
                         platform::MB_OK | platform::MB_ICONINFORMATION);
  } else {
    if (const std::size_t limited = bank->LimitedGenerators())
      platform::MessageBox(GetTitle() + u": " + path + u" holds " +
                               platform::Utf8ToUtf16(std::to_string(limited)) +
                               u" generator values out of range; they play as the nearest value "
                               u"in range.",
                           platform::MB_OK | platform::MB_ICONINFORMATION);
    loadedPath_ = path;
    // The bank goes into the link before the notice is sent, so the receiver finds the new one
    // there. The local pointer is empty from here on.
    link_->Publish(std::move(bank));
    SendNotiMessage(soundfont_notice::kFile, 0);
  }
  NotifyChange(kRedraw, 0);
}

// While a DSP object exists it applies the table on the audio thread; otherwise nobody else
// reads the bank and it changes here.
void Ctl_Soundfont_base::ApplyChannelTable(const std::u16string& text) {
  SoundFontBank* bank = Bank();
  // Without a bank the text is not remembered in tableText_, so it still counts as new when a bank
  // has been loaded.
  if (text == tableText_ || !bank) return;
  tableText_ = text;
  const bool full = ParseChannelTable(text, table_);
  // A text too short for a table leaves every channel on bank 0, program 0, and the drum channel
  // is then moved to bank 128.
  if (!full) table_[midi::kDrumChannel].bank = kDrumBank;
  PublishTable();
  if (HasDspSide()) {
    SendNotiMessage(soundfont_notice::kSelection, 0);
  } else {
    for (std::int32_t ch = 0; ch < (MultiChannel() ? SoundFontBank::kChannels : 1); ++ch) {
      bank->SetChannelBank(ch, table_[ch].bank);
      bank->SetChannelProgram(ch, table_[ch].program);
      bank->SetChannelOn(ch, table_[ch].on != 0);
    }
    // Without MultiChannel the loop reaches channel 0 alone, so the drum bank is set separately.
    // SyncFromBank copies every channel back into table_ and would otherwise bring in whatever
    // bank that channel held.
    if (!full) bank->SetChannelBank(midi::kDrumChannel, kDrumBank);
  }
  // Both updates store the table through SetFromText, which sends an edited notice; that must not
  // happen while the parameters are still being connected.
  if (!connecting_) {
    UpdateBankPlug();
    UpdatePatchPlug();
  }
}

// Only fills the link. A caller that wants the DSP side to act sends kSelection afterwards, so the
// entries are complete when the notice arrives.
void Ctl_Soundfont_base::PublishTable() {
  for (std::int32_t ch = 0; ch < SoundFontBank::kChannels; ++ch)
    link_->SetTableEntry(ch, {table_[ch].program, table_[ch].bank, table_[ch].on});
  link_->selectedChannel.store(selectedChannel_);
}

// tableText_ is set before SetFromText, whose notice comes back to ApplyChannelTable; finding the
// same text there ends the round trip. With the path "a.sf2" the stored text has 5 + 193 = 198
// characters. Without a path nothing is stored, so no table stands alone after an unload.
void Ctl_Soundfont_base::StoreChannelTable() {
  const SoundFontParameterText parts = SplitParameterText(ParameterText());
  if (parts.path.empty()) return;
  tableText_ = FormatChannelTable(table_);
  SetFromText(-1, parts.path + tableText_);
}

void Ctl_Soundfont_base::Refresh() {
  Ctl_SelfDrawing::Refresh();
  status_ = link_->romFlag.load() ? Status::romSample : Status::none;
  SyncFromBank();
  link_->FreeUnused();
}

void Ctl_Soundfont_base::SyncFromBank() {
  SoundFontBank* bank = Bank();
  if (!bank) return;
  // A copy, unlike the reference taken after the loop: both name the same entry, and a reference
  // here would compare equal whatever had changed.
  const SoundFontChannelEntry before = table_[selectedChannel_];
  const bool reported = HasDspSide();
  for (std::int32_t ch = 0; ch < SoundFontBank::kChannels; ++ch) {
    const SoundFontBank::ChannelSelection s = reported ? link_->Reported(ch) : bank->Channel(ch);
    // Only bank and program are taken over; the on flag keeps its value in table_. Changes on
    // channels other than the selected one wait in table_ until the next store.
    table_[ch].bank = s.bank;
    table_[ch].program = s.program;
  }
  const SoundFontChannelEntry& after = table_[selectedChannel_];
  if (after.bank != before.bank) UpdateBankPlug();
  if (after.program != before.program) UpdatePatchPlug();
}

// Also stores the whole channel table in the parameter, even when there is no "Bank" plug;
// UpdatePatchPlug does the same for its plug.
void Ctl_Soundfont_base::UpdateBankPlug() {
  if (IPlug* plug = FindPlugByName(u"Bank"))
    plug->SetDefaultQuietly(Printed("%d", table_[selectedChannel_].bank));
  StoreChannelTable();
}

void Ctl_Soundfont_base::UpdatePatchPlug() {
  if (IPlug* plug = FindPlugByName(u"Patch"))
    plug->SetDefaultQuietly(Printed("%d", table_[selectedChannel_].program));
  StoreChannelTable();
}

// ---- Menus ----

std::vector<Ctl_Soundfont_base::MenuItem> Ctl_Soundfont_base::ContextMenuItems() {
  std::vector<MenuItem> items;
  if (Bank()) items.push_back({u"Unload Soundfont", kUnloadCommand});
  return items;
}

void Ctl_Soundfont_base::OnMenuCommand(std::int32_t viewType, std::int32_t commandId,
                                       std::int32_t x, std::int32_t y) {
  if (commandId == kUnloadCommand) {
    // The text is cleared first, so that the plug updates below find no path and cannot write the
    // old file name back. The kFile notice comes last, when the link is already empty.
    SetFromText(-1, u"");
    link_->Publish(nullptr);
    loadedPath_.clear();
    NotifyChange(kRedraw, 0);
    UpdateBankPlug();
    UpdatePatchPlug();
    SendNotiMessage(soundfont_notice::kFile, 0);
    return;
  }
  // The same command means different things by menuMode_: 34932 gives c = 5, which is the channel
  // shown as 6, bank 5, or the program listed as 6. The mode must therefore be set before a
  // command arrives.
  const std::int32_t c = commandId - kFirstSelectCommand;
  if (c < 0 || c > kLastBank) return CUG::OnMenuCommand(viewType, commandId, x, y);
  if (menuMode_ == MenuMode::channel) {
    if (c < SoundFontBank::kChannels) selectedChannel_ = c;
    link_->selectedChannel.store(selectedChannel_);
  } else {
    if (menuMode_ == MenuMode::bank)
      SelectBank(c);
    else
      SelectProgram(c);
    // Sent after the selection is complete, so one notice covers both values when SelectBank has
    // also moved the program.
    if (HasDspSide()) {
      PublishTable();
      SendNotiMessage(soundfont_notice::kSelection, 0);
    }
  }
  NotifyChange(kRedraw, 0);
}

// Keeps the current program if the new bank can play it, otherwise takes the first playable one:
// with program 5 selected and only 8 and 20 playable, it moves to 8. If none is playable the
// program stays. The plug is rewritten even for an unchanged bank, which restores the plain number
// after text such as "7x".
void Ctl_Soundfont_base::SelectBank(std::int32_t b) {
  SoundFontChannelEntry& entry = table_[selectedChannel_];
  SoundFontBank* bank = Bank();
  if (entry.bank != b) {
    entry.bank = static_cast<std::uint8_t>(b);
    if (!HasDspSide() && bank) bank->SetChannelBank(selectedChannel_, b);
  }
  UpdateBankPlug();
  if (!bank || bank->GetPresetState(b, entry.program) == SoundFontBank::PresetState::playable)
    return;
  for (std::int32_t p = 0; p < kPresets; ++p)
    if (bank->GetPresetState(b, p) == SoundFontBank::PresetState::playable) return SelectProgram(p);
}

void Ctl_Soundfont_base::SelectProgram(std::int32_t program) {
  SoundFontChannelEntry& entry = table_[selectedChannel_];
  if (entry.program != program) {
    entry.program = static_cast<std::int8_t>(program);
    if (SoundFontBank* bank = Bank(); bank && !HasDspSide())
      bank->SetChannelProgram(selectedChannel_, program);
  }
  UpdatePatchPlug();
}

// Turns the plug's value into the matching menu command, so both routes share one set of rules.
// Text without a leading number reads as 0.
void Ctl_Soundfont_base::OnPropertyChanged(IPlug& plug) {
  Ctl_SelfDrawing::OnPropertyChanged(plug);
  const std::u16string name = plug.GetName();
  if (name != u"Bank" && name != u"Patch") return;
  menuMode_ = name == u"Bank" ? MenuMode::bank : MenuMode::patch;
  const std::string value = platform::Utf16ToUtf8(plug.GetDefault());
  OnMenuCommand(kPanelView, kFirstSelectCommand + std::atoi(value.c_str()), 0, 0);
}

// Labels of channels and patches count from 1 but commands from 0: "Chan  6" carries
// kFirstSelectCommand + 5. Without a bank the bank and patch menus are empty.
std::vector<Ctl_Soundfont_base::MenuItem> Ctl_Soundfont_base::MenuFor(MenuMode mode) {
  std::vector<MenuItem> items;
  const SoundFontBank* bank = Bank();
  if (mode == MenuMode::channel) {
    for (std::int32_t n = 1; n <= SoundFontBank::kChannels; ++n)
      items.push_back({Printed("Chan %2d", n), kFirstSelectCommand + n - 1});
  } else if (mode == MenuMode::bank) {
    for (std::int32_t b = 0; bank && b <= kLastBank; ++b)
      if (!bank->BankHasNoRamSamples(b))
        items.push_back({Printed("Bank %3d", b), kFirstSelectCommand + b});
  } else {
    const std::int32_t b = table_[selectedChannel_].bank;
    for (std::int32_t p = 0; bank && p < kPresets; ++p)
      if (bank->GetPresetState(b, p) == SoundFontBank::PresetState::playable)
        items.push_back(
            {Printed("%3d - ", p + 1) + bank->GetPresetName(b, p), kFirstSelectCommand + p});
  }
  return items;
}

std::u16string Ctl_Soundfont_base::GetEnumListText(IPlug& plug, const std::u16string& listText) {
  const std::u16string name = plug.GetName();
  if (name != u"Bank" && name != u"Patch") return CUG::GetEnumListText(plug, listText);
  const SoundFontBank* bank = Bank();
  if (!bank || loadedPath_.empty()) return u"<none>";
  std::vector<std::u16string> items;
  if (name == u"Bank") {
    for (std::int32_t b = 0; b <= kLastBank; ++b)
      if (!bank->BankHasNoRamSamples(b)) items.push_back(Printed("Bank %3d=%d", b, b));
    return items.empty() ? u"Bank 0" : Joined(items);
  }
  const std::int32_t b = table_[selectedChannel_].bank;
  for (std::int32_t p = 0; p < kPresets; ++p) {
    if (bank->GetPresetState(b, p) != SoundFontBank::PresetState::playable) continue;
    std::u16string item = Printed("%3d - ", p + 1) + bank->GetPresetName(b, p);
    // The number is written only where it differs from the item's position. With programs 0, 1 and
    // 5 playable, the third item has position 2 and gets "=5", while the first two get nothing.
    if (p != static_cast<std::int32_t>(items.size())) item += Printed("=%d", p);
    items.push_back(item);
  }
  return items.empty() ? u"<none>" : Joined(items);
}

// ---- Face ----

std::vector<Ctl_Soundfont_base::FaceText> Ctl_Soundfont_base::FaceTexts() {
  std::vector<FaceText> texts;
  const SoundFontBank* bank = Bank();
  if (bank) {
    const SoundFontChannelEntry& e = table_[selectedChannel_];
    if (ShowsChannels()) {
      texts.push_back({0, 0, Printed("CH %2d", selectedChannel_ + 1), -1});
      texts.push_back({40, 0, e.on ? u"[ON ]" : u"[OFF]", e.on ? -1 : kOffColour});
    }
    texts.push_back({0, 12, Printed("BNK %3d", e.bank), -1});
    std::u16string preset = Printed("%d - ", e.program + 1);
    switch (bank->GetPresetState(e.bank, e.program)) {
      case SoundFontBank::PresetState::playable:
        preset += bank->GetPresetName(e.bank, e.program);
        break;
      case SoundFontBank::PresetState::empty:
        preset += u"EMPTY";
        break;
      case SoundFontBank::PresetState::romOnly:
        preset += u"ROM SAMPLE NA";
        break;
    }
    texts.push_back({0, 24, preset, -1});
    if (status_ != Status::none) texts.push_back({50, 12, u"ROM SAMPLE", kRomColour});
  } else {
    texts.push_back({0, 0, u"NOT LOADED", -1});
  }
  // Added with or without a bank, since it is how the first file gets chosen. Its place must match
  // the rectangle tested first in OnFaceClick.
  texts.push_back({1, 44, u"[LOAD]", -1});
  return texts;
}

std::optional<Ctl_Soundfont_base::FaceMenu> Ctl_Soundfont_base::OnFaceClick(std::int32_t x,
                                                                            std::int32_t y) {
  auto inside = [x, y](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return x >= l && x <= r && y >= t && y <= b;
  };
  if (inside(0, 44, 33, 55)) {
    platform::BrowseForFile({true, u"sf2", loadedPath_}, [this](auto chosen) {
      // The new text is a path without a table, so the channels return to their default
      // selections, even if the same file is chosen again. A cancelled dialog changes nothing.
      if (chosen) SetFromText(-1, *chosen);
    });
    return std::nullopt;
  }
  SoundFontBank* bank = Bank();
  if (!bank) return std::nullopt;
  if (ShowsChannels() && inside(40, 0, 62, 12)) {
    SoundFontChannelEntry& e = table_[selectedChannel_];
    e.on = !e.on;
    PublishTable();
    if (HasDspSide())
      SendNotiMessage(soundfont_notice::kSelection, 0);
    else
      bank->SetChannelOn(selectedChannel_, e.on != 0);
    StoreChannelTable();
    NotifyChange(kRedraw, 0);
    return std::nullopt;
  }
  for (const std::int32_t top : FaceMenuRows()) {
    if (!inside(91, top - 1, 101, top + 6)) continue;
    // The row tops 3, 15 and 27 divide to 0, 1 and 2, the values of channel, bank and patch.
    // Moving a row in FaceMenuRows must keep this division true.
    menuMode_ = static_cast<MenuMode>(top / 12);
    return FaceMenu{menuMode_, MenuFor(menuMode_), (kMarkLeft + kMarkRight) / 2, top};
  }
  return std::nullopt;
}

std::vector<std::int32_t> Ctl_Soundfont_base::FaceMenuRows() const {
  if (ShowsChannels()) return {3, 15, 27};
  return {15, 27};
}

void Ctl_Soundfont_base::PaintFace(CVisualOb* face, platform::DC& dc) {
  skins::TextStyleScope style;
  style.Begin(face->GetSkin(), dc, u"tty", -1);
  // Read before the loop, which changes the text colour; texts with colour -1 and the drop marks
  // use this value.
  const std::uint32_t colour = dc.TextColor();
  for (const FaceText& text : FaceTexts()) {
    dc.SetTextColor(text.colour < 0 ? colour : static_cast<std::uint32_t>(text.colour));
    dc.TextOut(text.x, text.y, text.text);
  }
  style.Restore(dc);
  // The second colour is half the first in each component. The mask removes the bit that the shift
  // carries over from the neighbouring component: 0x0001FF becomes 0x0000FF, then 0x00007F.
  for (const std::int32_t y : FaceMenuRows())
    PaintDropMark(dc,
                  {{kMarkLeft, y}, {kMarkRight, y}, {(kMarkLeft + kMarkRight) / 2, y + kMarkDepth}},
                  colour, (colour >> 1) & 0x7F7F7F);
}

void Ctl_Soundfont_base::OnFaceLButtonUp(CVisualOb* face, std::uint32_t, std::int32_t x,
                                         std::int32_t y) {
  const std::optional<FaceMenu> menu = OnFaceClick(x, y);
  // Tested after OnFaceClick, so loading and the on/off toggle work without a face; only a menu
  // needs one, to find its place on the screen.
  if (!menu || !face) return;
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  builder.Reset();
  for (const MenuItem& item : menu->items)
    builder.AddCommandItem(this, item.command, item.text, kFaceMenuGroup, MenuItemKind::plain);
  const platform::POINT corner = face->MapToScreen(menu->x, menu->y);
  builder.TrackMenu(corner.x, corner.y, face->GetHostWindow());
}

}  // namespace quillon
