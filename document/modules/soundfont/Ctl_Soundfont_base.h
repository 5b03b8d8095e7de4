#pragma once
// The document of the two SoundFont modules ("Soundfont Oscillator": Cosc_sf, "Soundfont
// Player": Ctl_SamplePlay2). It loads the bank named by its file-name parameter, keeps a bank,
// program and on flag for each of the 16 MIDI channels in the same parameter text
// (SoundFontChannelTable.h), fills the enum lists of the "Bank" and "Patch" plugs, and tells its
// DSP object about changes: notification 9 when the bank was loaded or unloaded, 1 when a
// selection changed. The bank reaches the DSP side through a SoundFontLink; while a DSP object
// exists every selection goes to it, so the audio thread rebuilds the zones it reads.
//
// The panel-control base is not there yet: the parameter text is the stored value of the
// "File Name" plug, and the face and its menus are given as data (FaceTexts, OnFaceClick,
// ContextMenuItems) for the panel to draw and show.
//
// Records: CUG's, then the panel rectangle when the file version is 111000 or later.
// GUI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/modules/CUG.h"
#include "document/modules/soundfont/SoundFontChannelTable.h"

namespace quillon {

class SoundFontBank;
class SoundFontLink;

class Ctl_Soundfont_base : public CUG {
  QUILLON_DECLARE_DYNAMIC(Ctl_Soundfont_base)

 public:
  static constexpr std::int32_t kUnloadCommand = 34924;
  static constexpr std::int32_t kFirstSelectCommand = 34927;  // + channel, bank or preset
  static constexpr std::int32_t kNotifySelection = 1;
  static constexpr std::int32_t kNotifyFile = 9;
  static constexpr std::int32_t kRedraw = 28;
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
  static constexpr std::int32_t kOffColour = 0x3250DC, kRomColour = 0xF0;

  Ctl_Soundfont_base();
  explicit Ctl_Soundfont_base(Module_Info* type);
  ~Ctl_Soundfont_base() override;

  void Serialize(platform::CArchive& ar) override;
  void ConnectParameters(bool connect) override;
  void OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                     std::int32_t y) override;
  std::u16string GetEnumListText(IPlug& plug, const std::u16string& listText) override;
  // On "refr" from the DSP object: the ROM flag it reports, then its selections.
  void Refresh() override;
  platform::RECT GetRect(std::int32_t viewKind) override;
  void SetRect(std::int32_t viewKind, const platform::RECT& rect) override;

  // The parameter text (path and channel table) and a new one from outside (a patch, the user).
  std::u16string ParameterText();
  void SetFromText(const std::u16string& text);
  // A value set on the "Bank" or "Patch" plug follows the menu rules.
  void OnPropertyChanged(IPlug& plug);

  std::vector<MenuItem> ContextMenuItems();
  std::vector<FaceText> FaceTexts();
  // A button released on the face: LOAD asks for a file, ON/OFF toggles the selected channel, an
  // arrow row answers the menu to show.
  std::optional<FaceMenu> OnFaceClick(std::int32_t x, std::int32_t y);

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
  void OnParameterChanged();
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
  platform::RECT panelRect_{};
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
  Ctl_SamplePlay2() = default;
  explicit Ctl_SamplePlay2(Module_Info* type) : Ctl_Soundfont_base(type) {}
  bool ShowsChannels() const override { return true; }

 protected:
  bool MultiChannel() const override { return true; }
};

}  // namespace quillon
