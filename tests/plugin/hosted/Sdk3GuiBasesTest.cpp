// The module-side GUI bases on their own, with a host that offers a chosen set of interfaces: which
// hosts each base takes (refused by a throw or by -2), the ids each answers, measure's bounds; and
// under a real X server two own-window parts open in a host's window at once, register their
// window class once, paint their pixels there and take the pointer, the class going with the last
// window, also when the host destroyed its window first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosting/sdk3/MpGuiWindowsGfxBase.h"
#include "hosting/sdk3/QnGuiGraphicsBases.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace sdk3_gui_bases_test {

using namespace qnsdk;

// Answers the ids it is given with itself; the bases under test call nothing else of a host here.
class OfferingHost final : public IMpUnknown {
 public:
  explicit OfferingHost(std::vector<MpGuid> offered) : offered_(std::move(offered)) {}
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    for (const MpGuid& id : offered_)
      if (id == iid) {
        *object = this;
        return kMpOk;
      }
    *object = nullptr;
    return kMpNoSupport;
  }
  // The hosts below are globals that outlive the parts made in the tests, so references are not
  // counted and a part's release can't destroy one.
  std::int32_t addRef() override { return 0; }
  std::int32_t release() override { return 0; }

 private:
  std::vector<MpGuid> offered_;
};

OfferingHost noInterface{{}};
OfferingHost userInterfaceHost{{kIidMpUserInterfaceHost}};
OfferingHost graphicsHostKind{{kIidMpUserInterfaceHost, kIidQnGraphicsHost}};
OfferingHost graphicsOnly{{kIidQnGraphicsHost}};
OfferingHost compositedHost{{kIidMpUserInterfaceHost, kIidQnGraphicsHostComposited}};
OfferingHost windowHost{
    {kIidMpUserInterfaceHost, kIidMpGraphicsHostWinGdi, kIidQnGraphicsHostWinGdi}};
// Lacks kIidQnGraphicsHostWinGdi, the one id that sets it apart from windowHost; the second kind
// of own-window base refuses it for that.
OfferingHost olderWindowHost{{kIidMpUserInterfaceHost, kIidMpGraphicsHostWinGdi}};

IMpUnknown* Offer(OfferingHost& host) { return &host; }

// Holds one reference to a new part.
template <class Part>
struct Held {
  // If the part's constructor throws, no Held is built and nothing is released, so the refusal
  // cases below can make parts this way too.
  explicit Held(Part* made) : part(made) { part->addRef(); }
  ~Held() { part->release(); }
  Part* operator->() const { return part; }
  Part* part;
};

TEST(Sdk3GuiBasesTest, TheSecondVersionAndTheGraphicsHostKindRefuseHostsLackingTheirInterfaces) {
  struct Case {
    const char* what;
    OfferingHost& host;
    std::int32_t base2, vstGui;
  };
  const Case cases[] = {
      {"no interface", noInterface, kMpNoSupport, kMpNoSupport},
      {"user interface host only", userInterfaceHost, kMpOk, kMpNoSupport},
      {"graphics host only", graphicsOnly, kMpNoSupport, kMpNoSupport},
      {"both", graphicsHostKind, kMpOk, kMpOk},
  };
  for (const Case& c : cases) {
    Held base2(new MpGuiBase2);
    Held vstGui(new QnGuiVstGuiBase);
    EXPECT_EQ(base2->setHost(Offer(c.host)), c.base2) << c.what;
    EXPECT_EQ(vstGui->setHost(Offer(c.host)), c.vstGui) << c.what;
    // A refusal must leave both pointers null. For "graphics host only" one of the two interfaces
    // is there, and still neither may be kept.
    EXPECT_EQ(vstGui->Host() != nullptr, c.vstGui == kMpOk) << c.what;
    EXPECT_EQ(vstGui->GraphicsHost() != nullptr, c.vstGui == kMpOk) << c.what;
  }
}

TEST(Sdk3GuiBasesTest, TheFirstVersionsBasesThrowForHostsLackingTheirInterfaces) {
  struct Case {
    const char* what;
    // Wrapped in a function because the constructor itself refuses the host: the throw has to
    // happen inside the try block, not while the table is built.
    std::function<void()> make;
  };
  const Case cases[] = {
      {"plain, no host interface", [] { Held part(new MpGuiBase(Offer(noInterface))); }},
      {"composited, no graphics host",
       [] { Held part(new QnGuiCompositedGfxBase(Offer(userInterfaceHost))); }},
      {"own window, no window host",
       [] { Held part(new MpGuiWindowsGfxBase(Offer(userInterfaceHost))); }},
      {"own window of the second kind, the older window host only",
       [] { Held part(new QnGuiWindowsGfxBase(Offer(olderWindowHost))); }},
  };
  for (const Case& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.what << ": taken";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "host Interfaces not supported") << c.what;
    }
  }
  // The counterpart to the last case: with the one further interface the same base takes the host,
  // so the throw above is due to its absence.
  EXPECT_NO_THROW(Held part(new QnGuiWindowsGfxBase(Offer(windowHost))));
}

TEST(Sdk3GuiBasesTest, EachBaseAnswersItsOwnInterfaceIds) {
  Held vstGui(new QnGuiVstGuiBase);
  Held window(new QnGuiWindowsGfxBase(Offer(windowHost)));
  // Bases of one object can lie at different addresses, so each expected pointer is made by a cast
  // to the exact interface and compared as a plain address.
  void* drawing = static_cast<IQnGraphics*>(vstGui.part);
  void* second = static_cast<IMpUserInterface2*>(vstGui.part);
  void* windowDrawing = static_cast<IMpGraphicsWinGdi*>(window.part);
  void* windowFirst = static_cast<IMpUserInterface*>(window.part);
  IMpUnknown* asked = static_cast<IQnGraphics*>(vstGui.part);
  IMpUnknown* windowAsked = static_cast<IMpGraphicsWinGdi*>(window.part);
  struct Case {
    IMpUnknown* part;
    MpGuid id;
    void* expected;  // null: -2
  };
  // The two parts answer kIidMpUnknown differently: the first with its IQnGraphics, the second
  // with its IMpUserInterface, although it is asked through IMpGraphicsWinGdi. Each also refuses
  // the other version's user interface id.
  const Case cases[] = {
      {asked, kIidMpUnknown, drawing},
      {asked, kIidQnGraphics, drawing},
      {asked, kIidMpUserInterface2, second},
      {asked, kIidMpUserInterface, nullptr},
      {asked, kIidQnGraphicsComposited, nullptr},
      {windowAsked, kIidMpGraphicsWinGdi, windowDrawing},
      {windowAsked, kIidMpUserInterface, windowFirst},
      {windowAsked, kIidMpUnknown, windowFirst},
      {windowAsked, kIidMpUserInterface2, nullptr},
  };
  for (const Case& c : cases) {
    // Starts as a non-null address, so a refused query passes only if it writes null itself.
    void* answer = &answer;
    const std::int32_t result = c.part->queryInterface(c.id, &answer);
    EXPECT_EQ(answer, c.expected) << std::hex << c.id.data1;
    EXPECT_EQ(result, c.expected ? kMpOk : kMpNoSupport) << std::hex << c.id.data1;
    // A granted query adds a reference that belongs to the caller; without this release the part
    // would outlive its Held.
    if (answer) static_cast<IMpUnknown*>(answer)->release();
  }
}

TEST(Sdk3GuiBasesTest, MeasureHoldsEveryDrawingBaseBetween15And100Pixels) {
  Held composited(new QnGuiCompositedGfxBase(Offer(compositedHost)));
  Held vstGui(new QnGuiVstGuiBase);
  Held window(new MpGuiWindowsGfxBase(Offer(windowHost)));
  const std::vector<IMpPanelGraphics*> panel = {composited.part, vstGui.part};
  struct Case {
    std::int32_t offeredWidth, offeredHeight, width, height;
  };
  // Width and height are limited separately: 10 x 500 becomes 15 x 100. The limits themselves are
  // allowed (15 stays 15, 100 stays 100), 101 falls to 100, and a negative width is raised to 15,
  // not refused.
  const Case cases[] = {
      {10, 500, 15, 100}, {50, 60, 50, 60}, {-3, 15, 15, 15}, {100, 101, 100, 100}};
  for (const Case& c : cases) {
    std::int32_t width = 0, height = 0;
    for (IMpPanelGraphics* part : panel) {
      ASSERT_EQ(part->measure(c.offeredWidth, c.offeredHeight, &width, &height), kMpOk);
      EXPECT_EQ(width, c.width) << c.offeredWidth;
      EXPECT_EQ(height, c.height) << c.offeredHeight;
    }
    ASSERT_EQ(window->measure(c.offeredWidth, c.offeredHeight, &width, &height), kMpOk);
    EXPECT_EQ(width, c.width) << c.offeredWidth;
    EXPECT_EQ(height, c.height) << c.offeredHeight;
  }
}

// An own-window part that fills its window with one colour.
class Painter final : public MpGuiWindowsGfxBase {
 public:
  explicit Painter(std::uint32_t colour)
      : MpGuiWindowsGfxBase(Offer(windowHost)), colour_(colour) {}

 private:
  void OnPaint(MpPixels& pixels) override {
    pixels.Fill({0, pixels.height, 0, pixels.width}, colour_);
  }
  std::uint32_t colour_;
};

TEST(Sdk3GuiBasesTest, OwnWindowsPaintInTheHostsWindowAndShareOneClassWhileAnyIsOpen) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  const std::string kClass = MpGuiWindowsGfxBase::kWindowClass;
  X11TestHost parent(80, 40);
  const auto parentId = reinterpret_cast<std::uintptr_t>(parent.WindowHandle());
  Held left(new Painter(0xC03020));
  Held right(new Painter(0x2040E0));
  // The fields run top, bottom, left, right: the left part covers columns 0 to 39 and the right
  // part columns 40 to 79 of the 80 x 40 host window.
  const MpRect leftRect{0, 40, 0, 40}, rightRect{0, 40, 40, 80};
  left->arrange(&leftRect);
  right->arrange(&rightRect);

  // Taken before the first open because only the growth matters: two windows opened together may
  // add one registration, whatever the counter stood at.
  const std::int32_t registrations = MpWindowClassRegistrations();
  std::uintptr_t leftWindow = 0, rightWindow = 0;
  ASSERT_EQ(left->openWindow(parentId, &leftWindow), kMpOk);
  ASSERT_EQ(right->openWindow(parentId, &rightWindow), kMpOk);
  EXPECT_NE(leftWindow, 0u);
  EXPECT_NE(rightWindow, leftWindow);
  EXPECT_EQ(MpWindowClassRegistrations(), registrations + 1) << "registered once";
  EXPECT_EQ(MpGuiWindowsGfxBase::OpenWindows(), 2);
  // Starts at 7 to show that the failed second open writes 0 and does not leave the caller's old
  // value standing.
  std::uintptr_t again = 7;
  EXPECT_EQ(left->openWindow(parentId, &again), kMpFail) << "one window a part";
  EXPECT_EQ(again, 0u);

  left->SetCapture();
  EXPECT_TRUE(left->HasCapture());
  EXPECT_FALSE(right->HasCapture());
  left->ReleaseCapture();
  EXPECT_FALSE(left->HasCapture());

  const platform::Surface screen = parent.Grab(80, 40);
  // The mask drops the top byte and leaves the 24 bits of colour. Column 5 lies in the left
  // window, column 75 in the right.
  EXPECT_EQ(screen.Pixel(5, 20) & 0xFFFFFF, 0xC03020u);
  EXPECT_EQ(screen.Pixel(75, 20) & 0xFFFFFF, 0x2040E0u);

  // The class is shared, so only the close that brings the open count to zero unregisters it: left
  // closes first and it stays, right closes and it goes.
  EXPECT_EQ(left->closeWindow(), kMpOk);
  EXPECT_TRUE(IsMpWindowClassRegistered(kClass)) << "the second window still uses it";
  EXPECT_EQ(right->closeWindow(), kMpOk);
  EXPECT_FALSE(IsMpWindowClassRegistered(kClass)) << "gone with the last window";
  EXPECT_EQ(MpGuiWindowsGfxBase::OpenWindows(), 0);

  // A window id that names nothing: no window, no class left behind.
  std::uintptr_t none = 0;
  // The same part has opened and closed before, fails here, and opens once more below, so a failed
  // open must leave it reusable.
  EXPECT_EQ(left->openWindow(parent.StaleWindow(), &none), kMpFail);
  EXPECT_EQ(none, 0u);
  EXPECT_FALSE(IsMpWindowClassRegistered(kClass));
  EXPECT_EQ(parent.Errors(), 0u);

  // A host that destroys its window before the part closes its own (gone with it).
  ASSERT_EQ(left->openWindow(parentId, &leftWindow), kMpOk);
  // The part's own window goes with its parent, before the part has closed it. Invalidate must
  // bear that, and closeWindow still reports success, lowers the open count and lets the class go.
  parent.DestroyWindow();
  left->Invalidate();
  EXPECT_EQ(left->closeWindow(), kMpOk);
  EXPECT_FALSE(IsMpWindowClassRegistered(kClass));
  EXPECT_EQ(MpGuiWindowsGfxBase::OpenWindows(), 0);
}

}  // namespace sdk3_gui_bases_test
}  // namespace
}  // namespace quillon::test
