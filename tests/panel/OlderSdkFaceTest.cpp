// The GUI part of a second-generation older-SDK module (the test library's gain): its document
// opens it, answers its host calls, and its face on the panel paints the module's pixels inside
// the clip and passes the left button and moves, but not keys.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/modules/CPlugin.h"
#include "document/plugs/IPlug.h"
#include "engine/notify/Notifier.h"
#include "panel/window/OlderSdkFace.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/PngDump.h"
#include "platform/gfx/Surface.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info_Plugin.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::test {
namespace {
namespace older_sdk_face_test {

class Codes : public Notifiable {
 public:
  void OnNotify(Notifier*, std::int32_t code, std::int32_t) override { codes.push_back(code); }
  std::vector<std::int32_t> codes;
};

class OlderSdkGui : public testing::Test {
 protected:
  OlderSdkGui() {
    const std::u16string path = platform::Utf8ToUtf16(QUILLON_TEST_OLDER2);
    registry_.LoadModuleFile(u"", u"quillon_test_older2.qnp", path);
    library_ = dlopen(QUILLON_TEST_OLDER2, RTLD_NOW);
    type_ = dynamic_cast<Module_Info_Plugin*>(registry_.FindInfo(u"QN Older2 Gain"));
  }
  ~OlderSdkGui() override {
    if (library_) dlclose(library_);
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

  ScopedMessageBoxRecorder boxes_;  // the library's refused module tells the user once
  ModuleFactory registry_;
  void* library_ = nullptr;
  Module_Info_Plugin* type_ = nullptr;
};

// Opening: opcode 0 with the flag; the module sizes its face, adds a pin at run time (announced
// as a change of the plugs) and checks the host's answers: the pin count, 2 for opcode 25, 1
// for opcode 14 past the pins, 0 for an opcode past 32.
TEST_F(OlderSdkGui, DocumentOpensTheGuiPartAndAnswersItsHost) {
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
  EXPECT_EQ(document->OnGuiHostCall(29, reinterpret_cast<std::intptr_t>(&point), 0, &point, 0), 0);
  EXPECT_EQ(point, (platform::POINT{1, 2}));
  document->Detach(&observer);
  document.reset();
  EXPECT_TRUE(Logged("G1 0 0 0"));
}

// The module writes its face's pixels (blue, white frame) only where the clip lets it, at the
// viewport origin, on a bottom-up surface as the panel's tile is; the picture goes to a PNG.
TEST_F(OlderSdkGui, FacePaintsTheModulesPixelsInsideTheClipAndPassesTheMouse) {
  ASSERT_NE(type_, nullptr);
  CPlugin2 document(type_);
  document.ConnectParameters(true);
  OlderSdkFace face(document);
  ASSERT_EQ(face.FaceSize(), (platform::POINT{40, 20}));
  constexpr std::uint32_t kGrey = 0x808080, kBlue = 0x2040C0, kWhite = 0xFFFFFF;
  platform::Surface surface(64, 48, platform::RowOrder::bottomUp);
  surface.Fill(kGrey);
  platform::DC dc(surface);
  dc.SetDeviceClip({0, 0, 30, 48});  // the face's right part is outside
  dc.SetViewportOrg({10, 8});
  face.Paint(dc);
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

  face.OnLButtonDown(0x1, 5, 7);
  EXPECT_TRUE(Logged("mouse 3 5 7 1"));
  EXPECT_EQ(CVisualOb::CaptureOwner(), &face);  // the module took the mouse
  face.OnMouseMove(0x1, 6, 9);
  EXPECT_TRUE(Logged("mouse 5 6 9 1"));
  face.OnLButtonUp(0, 6, 9);
  EXPECT_TRUE(Logged("held=1"));
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  const std::size_t lines = Log().size();
  face.OnKeyDown(65, 1, 0);
  EXPECT_EQ(Log().size(), lines);  // keys stay with the panel
}

}  // namespace older_sdk_face_test
}  // namespace
}  // namespace quillon::test
