#pragma once
// The document of the two SoundFont modules ("Soundfont Oscillator": Cosc_sf, "Soundfont
// Player": Ctl_SamplePlay2). It loads the bank named by its file-name parameter, keeps a bank,
// program and on flag for each of the 16 MIDI channels in the same parameter text
// (SoundFontChannelTable.h), fills the enum lists of the "Bank" and "Patch" plugs, and tells its
// DSP object about changes: notification 9 when the bank was loaded or unloaded, 1 when a
// selection changed. The bank reaches the DSP side through a SoundFontLink; while a DSP object
// exists every selection goes to it, so the audio thread points its channels at the prepared
// zone tables it reads.
//
// A panel control of text datatype over Ctl_SelfDrawing: the parameter text is the value of the
// patch parameter behind the "File Name" plug (kept in the plug's stored value too), set through
// SetFromText and applied on every value notice (31) once the parameters are connected. The face (100 x 56) draws FaceTexts in the
// skin's "tty" style with a drop mark on each menu row; a release on a row opens the channel, bank
// or patch menu (OnFaceClick) through the panel's context-menu builder, and the chosen command
// comes back to OnMenuCommand. Every change notifies 28, which repaints the faces.
//
// Records: Ctl_SelfDrawing's (CUG's, then the panel rectangle from file version 111000).
// GUI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/docob/CDocOb.h"
#include "engine/soundfont/SoundFontLink.h"
#include "panel/controls/base/Ctl_SelfDrawing.h"
#include "panel/controls/soundfont/SoundFontChannelTable.h"

namespace quillon {

class IGuiHostParameter;
class SoundFontBank;
class SoundFontLink;

class Ctl_Soundfont_base : public Ctl_SelfDrawing {
  QUILLON_DECLARE_DYNAMIC(Ctl_Soundfont_base)

 public:
  static constexpr std::int32_t kUnloadCommand = 34924;
  static constexpr std::int32_t kFirstSelectCommand = 34927;  // + channel, bank or preset
  static constexpr std::int32_t kRedraw = docob_code::kRedrawFaces;
  enum class MenuMode : std::int32_t { channel = 0, bank = 1, patch = 2 };
  enum class Status : std::int32_t { none = 0, romSample = 1 };

  struct MenuItem {
    std::u16string text;
    std::int32_t command;
    bool operator==(const MenuItem&) const = default;
  };
  struct FaceText {
    std::int32_t x, y;
    std::u16string text;
    std::int32_t colour;  // -1: the text style's colour
    bool operator==(const FaceText&) const = default;
  };
  struct FaceMenu {
    MenuMode mode;
    std::vector<MenuItem> items;
    std::int32_t x, y;  // face point where it opens
  };
  static constexpr std::int32_t kFaceWidth = 100, kFaceHeight = 56;
  static constexpr std::int32_t kOffColour = 0x3250DC, kRomColour = 0x0000F0;

  Ctl_Soundfont_base();
  explicit Ctl_Soundfont_base(Module_Info* type);
  ~Ctl_Soundfont_base() override;

  void ConnectParameters(bool connect) override;
  void OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                     std::int32_t y) override;
  std::u16string GetEnumListText(IPlug& plug, const std::u16string& listText) override;
  // On "refr" from the DSP object: the faces redraw, then the ROM flag it reports and its
  // selections are taken.
  void Refresh() override;
  VisualSize GetDefaultSize() override { return {kFaceWidth, kFaceHeight}; }
  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  void OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;

  // The parameter text (path and channel table): the file-name patch parameter's value, or the
  // plug's stored value while that is empty.
  std::u16string ParameterText();
  // A new parameter text from outside (a patch, the user), for every patch.
  void SetFromText(std::int32_t patch, const std::u16string& text) override;
  std::u16string ValueToText(std::int32_t patch) override { return ParameterText(); }
  // Once connected: the value's observers are told, then the text is applied (file, table).
  void NotifyFlag31(bool edited) override;
  // The base's face plugs; a value set on the "Bank" or "Patch" plug follows the menu rules.
  void OnPropertyChanged(IPlug& plug) override;

  std::vector<MenuItem> ContextMenuItems();
  std::vector<FaceText> FaceTexts();
  // A button released on the face: LOAD asks for a file, ON/OFF toggles the selected channel, an
  // arrow row answers the menu to show.
  std::optional<FaceMenu> OnFaceClick(std::int32_t x, std::int32_t y);
  // The menu rows' top y, the first only when channels are shown.
  std::vector<std::int32_t> FaceMenuRows() const;

  virtual bool ShowsChannels() const { return false; }
  SoundFontBank* Bank() const;
  const std::shared_ptr<SoundFontLink>& Link() const { return link_; }
  const std::u16string& LoadedPath() const { return loadedPath_; }
  const SoundFontChannelTable& ChannelTable() const { return table_; }
  std::int32_t SelectedChannel() const { return selectedChannel_; }
  Status GetStatus() const { return status_; }
  void SetMenuMode(MenuMode mode) { menuMode_ = mode; }

  // The DSP object learns the link from its description.
  void Describe(ModuleDescription& description) override;

 protected:
  // Channels the table selects on the bank: only channel 0 (false) or all 16.
  virtual bool MultiChannel() const { return false; }

 private:
  // The patch parameter behind "File Name"; null outside a structure with patch memory.
  IGuiHostParameter* FileParameter();
  void ApplyParameter();
  void LoadFile(const std::u16string& path);
  void ApplyChannelTable(const std::u16string& text);
  void StoreChannelTable();
  void SyncFromBank();
  void UpdateBankPlug();
  void UpdatePatchPlug();
  void SelectBank(std::int32_t bank);
  void SelectProgram(std::int32_t program);
  void PublishTable();
  bool HasDspSide();
  std::vector<MenuItem> MenuFor(MenuMode mode);

  std::shared_ptr<SoundFontLink> link_;
  Status status_ = Status::none;
  std::int32_t selectedChannel_ = 0;
  MenuMode menuMode_ = MenuMode::channel;
  std::u16string loadedPath_;
  std::u16string tableText_;
  SoundFontChannelTable table_{};
  bool connecting_ = false;
  bool connected_ = false;
};

class Cosc_sf final : public Ctl_Soundfont_base {
  QUILLON_DECLARE_DYNAMIC(Cosc_sf)

 public:
  Cosc_sf() = default;
  explicit Cosc_sf(Module_Info* type) : Ctl_Soundfont_base(type) {}
};

class Ctl_SamplePlay2 final : public Ctl_Soundfont_base {
  QUILLON_DECLARE_DYNAMIC(Ctl_SamplePlay2)

 public:
  Ctl_SamplePlay2() { SetPatchCountField(1); }
  explicit Ctl_SamplePlay2(Module_Info* type) : Ctl_Soundfont_base(type) { SetPatchCountField(1); }
  bool ShowsChannels() const override { return true; }

 protected:
  bool MultiChannel() const override { return true; }
};

}  // namespace quillon
