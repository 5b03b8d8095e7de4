// The GUI part of a second-generation older-SDK module (the test library's gain): its document
// opens it, answers its host calls, and its owner-drawn face on the panel paints the module's
// pixels inside the clip and passes the left button and moves, but not keys.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/docob/ModuleTypeLink.h"
#include "document/modules/CPlugin.h"
#include "document/plugs/IPlug.h"
#include "engine/notify/Notifier.h"
#include "panel/controls/oldsdk/OlderSdkFaceHolder.h"
#include "panel/controls/oldsdk/OlderSdkOwnerDrawn.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn2.h"
#include "panel/groups/CGroup.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/SkinManager.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/PngDump.h"
#include "platform/gfx/Surface.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info_Plugin.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace older_sdk_face_test {

class Codes : public Notifiable {
 public:
  void OnNotify(Notifier*, std::int32_t code, std::int32_t) override { codes.push_back(code); }
  std::vector<std::int32_t> codes;
};

// A panel in a skin whose "normal" style uses the tests' own font.
class SkinnedPanel : public CGroup {
 public:
  explicit SkinnedPanel(skins::SkinManager& skins) : skins_(skins) {}
  ~SkinnedPanel() override { DeleteOwnedChildren(); }
  skins::SkinInfo* GetSkin() override { return skins_.FindSkin(u"older"); }

 private:
  skins::SkinManager& skins_;
};

class OlderSdkGui : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TempFolder folder;
    static const bool installed = (InstallTestFont(folder.Path()), true);
    (void)installed;
  }
  OlderSdkGui() {
    const std::u16string path = platform::Utf8ToUtf16(QUILLON_TEST_OLDER2);
    registry_.LoadModuleFile(u"", u"quillon_test_older2.qnp", path);
    library_ = dlopen(QUILLON_TEST_OLDER2, RTLD_NOW);
    type_ = dynamic_cast<Module_Info_Plugin*>(registry_.FindInfo(u"QN Older2 Gain"));
    skins_.AddStoredSkins(
        {{u"older", {}, {{u"normal", u"Quillon Test Fixed", 10, 0x112233, -1, 0x8}}}});
  }
  ~OlderSdkGui() override {
    if (library_) dlclose(library_);
    SetModuleTypeLink(wiredTypes_);
  }
  std::vector<std::string> Log() {
    auto log = reinterpret_cast<const char* (*)()>(dlsym(library_, "quillonTestLog"));
    std::vector<std::string> lines;
    std::istringstream in(log ? log() : "");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Logged(const std::string& line) {
    const auto lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The module types are the fixture's own registry's: the wired link to the process registry
  // is lent out for the test.
  const ModuleTypeLink* wiredTypes_ = [] {
    const ModuleTypeLink* wired = GetModuleTypeLink();
    SetModuleTypeLink(nullptr);
    return wired;
  }();
  ScopedMessageBoxRecorder boxes_;  // the library's refused module tells the user once
  ModuleFactory registry_;
  skins::SkinManager skins_;
  SkinnedPanel panel_{skins_};
  void* library_ = nullptr;
  Module_Info_Plugin* type_ = nullptr;
};

// Opening: opcode 0 with the flag; the module sizes its face, adds a pin at run time (announced
// as a change of the plugs) and checks the host's answers: the pin count, 2 for opcode 25, 1
// for opcode 14 past the pins, 0 for an opcode past 32.
TEST_F(OlderSdkGui, DocumentOpensTheGuiPartAndAnswersItsHost) {
  InFreshProcess([this] {  // the library's log and run-time pins are process-wide
    ASSERT_NE(type_, nullptr);
    auto document = std::make_unique<CPlugin2>(type_);
    Codes observer;
    document->Attach(&observer);
    EXPECT_FALSE(document->HasFaceOn(kPanelView));  // no face before the module sizes one
    document->ConnectParameters(true);
    ASSERT_TRUE(document->HasGuiPart());
    EXPECT_TRUE(Logged("G0 1 0 0"));
    EXPECT_TRUE(Logged("pins=7 len=1 h25=2 h14=1 h40=0"));
    ASSERT_EQ(document->Plugs().size(), 7u);
    IPlug* extra = document->FindPlugByName(u"Extra");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->GetDatatype(), 6);
    EXPECT_EQ(extra->GetDirection(), 0);
    // A run-time pin of no known datatype is refused.
    EXPECT_EQ(document->OnGuiHostCall(8, 77, 1, const_cast<char*>("Odd"), 0), 0);
    EXPECT_EQ(document->Plugs().size(), 7u);
    EXPECT_NE(std::find(observer.codes.begin(), observer.codes.end(), docob_code::kPlugList),
              observer.codes.end());
    EXPECT_TRUE(document->HasFaceOn(kPanelView));
    EXPECT_TRUE(document->HasFaceOn(kStructureView));
    // Face flags 2: the panel only.
    document->OnGuiHostCall(13, 2, 0, nullptr, 0);
    EXPECT_TRUE(document->HasFaceOn(kPanelView));
    EXPECT_FALSE(document->HasFaceOn(kStructureView));
    // A text set with opcode 6: opcode 17 answers its length + 1 for value 0 and copies it for a
    // size; pins that are not there are left alone.
    const std::intptr_t label = document->IndexOfPlug(document->FindPlugByName(u"Label"));
    EXPECT_EQ(document->OnGuiHostCall(6, label, 0, const_cast<char*>("hello"), 0), 0);
    EXPECT_EQ(document->OnGuiHostCall(17, label, 0, nullptr, 0), 6);
    char16_t text[8] = {};
    EXPECT_EQ(document->OnGuiHostCall(17, label, 8, text, 0), 0);
    EXPECT_EQ(std::u16string(text), u"hello");
    EXPECT_EQ(document->OnGuiHostCall(17, 99, 0, text, 0), 0);
    std::int32_t value = 7;
    EXPECT_EQ(document->OnGuiHostCall(14, -1, 0, &value, 0), 1);
    EXPECT_EQ(value, 7);
    // Addresses of visual objects that are not the document's faces are refused.
    platform::POINT point{1, 2};
    EXPECT_EQ(document->OnGuiHostCall(29, reinterpret_cast<std::intptr_t>(&point), 0, &point, 0),
              0);
    EXPECT_EQ(point, (platform::POINT{1, 2}));
    document->Detach(&observer);
    document.reset();
    EXPECT_TRUE(Logged("G1 0 0 0"));
  });
}

// The module writes its face's pixels (blue, white frame) only where the clip lets it, at the
// viewport origin, on a bottom-up surface as the panel's tile is; the picture goes to a PNG.
TEST_F(OlderSdkGui, FacePaintsTheModulesPixelsInsideTheClipAndPassesTheMouse) {
  ASSERT_NE(type_, nullptr);
  CPlugin2 document(type_);
  document.ConnectParameters(true);
  OlderSdkFaceHolder* holder = OlderSdkOwnerDrawn::AddFaceTo(panel_, document);
  ASSERT_NE(holder, nullptr);
  CVisualOb* face = holder->Face();
  ASSERT_NE(dynamic_cast<CMyOwnerDrawn2*>(face), nullptr);  // windowless unless asked
  ASSERT_EQ(holder->FaceSize(), (platform::POINT{40, 20}));
  constexpr std::uint32_t kGrey = 0x808080, kBlue = 0x2040C0, kWhite = 0xFFFFFF;
  platform::Surface surface(64, 48, platform::RowOrder::bottomUp);
  surface.Fill(kGrey);
  platform::DC dc(surface);
  dc.SetDeviceClip({0, 0, 30, 48});  // the face's right part is outside
  dc.SetViewportOrg({10, 8});
  face->Paint(dc);
  EXPECT_TRUE(Logged("paint 40x20"));
  auto expected = [](std::int32_t x, std::int32_t y) -> std::uint32_t {
    if (x < 10 || x >= 30 || y < 8 || y >= 28) return kGrey;
    return x == 10 || y == 8 || y == 27 ? kWhite : kBlue;
  };
  int wrong = 0;
  for (std::int32_t y = 0; y < 48; ++y)
    for (std::int32_t x = 0; x < 64; ++x)
      if (surface.Pixel(x, y) != expected(x, y) && ++wrong < 5)
        ADD_FAILURE() << x << "," << y << " " << std::hex << surface.Pixel(x, y);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(platform::WritePng(surface, QUILLON_PANEL_PNG_DIR "/older_sdk_face.png"), "");

  face->OnLButtonDown(0x1, 5, 7);
  EXPECT_TRUE(Logged("mouse 3 5 7 1"));
  EXPECT_EQ(CVisualOb::CaptureOwner(), face);  // the module took the mouse
  face->OnMouseMove(0x1, 6, 9);
  EXPECT_TRUE(Logged("mouse 5 6 9 1"));
  face->OnLButtonUp(0, 6, 9);
  EXPECT_TRUE(Logged("held=1"));
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  const std::size_t lines = Log().size();
  face->OnKeyDown(65, 1, 0);
  EXPECT_EQ(Log().size(), lines);  // keys stay with the panel

  // The face's address is accepted back; a text style of its skin comes with a font that lives
  // as long as the face.
  const auto address = reinterpret_cast<std::intptr_t>(static_cast<IOlderSdkFace*>(holder));
  std::int32_t info[5] = {-7, -7, -7, -7, -7};
  const std::intptr_t font =
      document.OnGuiHostCall(10, address, reinterpret_cast<std::intptr_t>("normal"), info, 0);
  EXPECT_EQ(std::vector<std::int32_t>(info, info + 5),
            (std::vector<std::int32_t>{10, 0x112233, -1, 0x8, kTestGlyphHeight}));
  EXPECT_NE(font, 0);
  EXPECT_EQ(
      document.OnGuiHostCall(10, address + 1, reinterpret_cast<std::intptr_t>("normal"), info, 0),
      0);
  platform::POINT point{3, 4};
  document.OnGuiHostCall(28, address, address, &point, 0);
  EXPECT_EQ(point, (platform::POINT{3, 4}));
}

// Face flags and window mode shape the face: flag 1 lets it keep a larger size, opcode 11 gives
// it a child window of its own, and a face of width 0 or one kept to the panel (flag 2) is placed
// only on the panel.
TEST_F(OlderSdkGui, FaceFlagsAndWindowModeChooseTheOwnerDrawnFace) {
  ASSERT_NE(type_, nullptr);
  CPlugin2 document(type_);
  document.ConnectParameters(true);
  document.OnGuiHostCall(4, 1, 0, nullptr, 0);
  document.OnGuiHostCall(11, 1, 0, nullptr, 0);
  OlderSdkFaceHolder* holder = OlderSdkOwnerDrawn::AddFaceTo(panel_, document);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->TestFlags(owner_drawn::kKeepSize));
  EXPECT_NE(dynamic_cast<CMyOwnerDrawn*>(holder->Face()), nullptr);
  EXPECT_TRUE(holder->Face()->TestFlags(owner_drawn::kKeepSize));

  CPlugin2 faceless(type_);  // the GUI part never opened: no size, no face
  EXPECT_EQ(OlderSdkOwnerDrawn::AddFaceTo(panel_, faceless), nullptr);
}

// The document going first takes its faces with it, and the panel survives it; a face going
// first is no longer accepted back.
TEST_F(OlderSdkGui, FacesFollowTheirDocumentsLifetime) {
  ASSERT_NE(type_, nullptr);
  CGroup& panel = panel_;
  auto document = std::make_unique<CPlugin2>(type_);
  document->ConnectParameters(true);
  OlderSdkFaceHolder* first = OlderSdkOwnerDrawn::AddFaceTo(panel, *document);
  ASSERT_NE(first, nullptr);
  const auto address = reinterpret_cast<std::intptr_t>(static_cast<IOlderSdkFace*>(first));
  panel.DeleteChild(first);
  platform::POINT point{1, 1};
  EXPECT_EQ(document->OnGuiHostCall(29, address, 0, &point, 0), 0);
  EXPECT_EQ(point, (platform::POINT{1, 1}));
  ASSERT_NE(OlderSdkOwnerDrawn::AddFaceTo(panel, *document), nullptr);
  document.reset();
  auto it = panel.CreateChildIterator();
  it->First();
  EXPECT_TRUE(it->IsDone());
  EXPECT_TRUE(Logged("G1 0 0 0"));
}

}  // namespace older_sdk_face_test
}  // namespace
}  // namespace quillon::test
