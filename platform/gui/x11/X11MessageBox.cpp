/*
 * Shows message boxes as small X11 dialogs and hands back the chosen button's answer. Box measures
 * the text, places the buttons and records an answer from its event handlers; BoxModal owns the
 * box and its connection, polls that answer after each pump, and closes the window before calling
 * back. Show runs a BoxModal to its end on the calling thread, while ShowThen queues one for
 * PumpModals. The list of boxes on the screen is shared through a mutex-guarded Screen that each
 * BoxModal keeps alive.
 */
#include "platform/gui/x11/X11MessageBox.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/controls/ControlCore.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Modals.h"
#include "platform/gui/x11/X11Tooltip.h"
#include "platform/gui/x11/X11TopLevel.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {

constexpr std::int32_t kMargin = 12, kGap = 8, kButtonWidth = 75, kButtonHeight = 23,
                       kTextWidth = 400, kMinBoxWidth = 200;

// One box on the screen: lays itself out, paints, and takes the user's answer.
class Box final : public WindowHandler {
 public:
  // The size follows from the text, so everything is measured before the window exists. With two
  // buttons the row is 2 * 75 + 8 = 158 wide; short text then leaves the box at the minimum of
  // 200, with the buttons at x = 21 and 104.
  Box(std::shared_ptr<X11Connection> connection, const MessageBoxRequest& request)
      : type_(request.type), font_(Font::Create({"DejaVu Sans", 13})) {
    // Only there to give the DC something to measure on; nothing is drawn to it.
    Surface scratch(1, 1);
    DC measure(scratch);
    measure.SelectFont(font_);
    lines_ = BreakIntoLines(measure, request.text, kTextWidth);
    std::int32_t textWidth = 0;
    for (const std::u16string& line : lines_) {
      const POINT extent = measure.GetTextExtent(line);
      textWidth = std::max(textWidth, extent.x);
      // The tallest line sets the height of all, so that WmPaint can step evenly.
      lineHeight_ = std::max(lineHeight_, extent.y);
    }
    const std::vector<int> answers = ButtonAnswers(type_);
    const auto count = static_cast<std::int32_t>(answers.size());
    const std::int32_t rowWidth = count * kButtonWidth + (count - 1) * kGap;
    ::Display* d = connection->Display();
    const std::int32_t screenWidth = DisplayWidth(d, DefaultScreen(d));
    const std::int32_t screenHeight = DisplayHeight(d, DefaultScreen(d));
    // A text of any length keeps the box on the screen (it is cut; the buttons stay).
    const std::int32_t width = std::min(
        std::max({textWidth + 2 * kMargin, rowWidth + 2 * kMargin, kMinBoxWidth}), screenWidth);
    // Computed in 64 bits so that a very long text can't overflow before the height is cut to the
    // screen's.
    const std::int64_t textHeight =
        static_cast<std::int64_t>(lineHeight_) * static_cast<std::int64_t>(lines_.size());
    const auto height = static_cast<std::int32_t>(std::min<std::int64_t>(
        kMargin + textHeight + 2 * kGap + kButtonHeight + kMargin, screenHeight));
    std::int32_t x = (width - rowWidth) / 2;
    // Counted from the bottom edge, so the buttons keep their place when the height has been cut.
    const std::int32_t y = height - kMargin - kButtonHeight;
    for (const int answer : answers) {
      buttons_.push_back({answer, {x, y, x + kButtonWidth, y + kButtonHeight}});
      x += kButtonWidth + kGap;
    }
    // Opened last, once the lines and buttons that the handlers read are in place.
    window_ = OpenX11Dialog(connection, request.caption, width, height, request.owner, *this);
  }

  X11Window& BoxWindow() { return *window_; }
  const std::vector<std::pair<int, RECT>>& Buttons() const { return buttons_; }
  std::optional<int> Answer() const { return answer_; }
  // What Escape and the window manager's close answer, if anything.
  std::optional<int> EscapeAnswer() const {
    // A box with several buttons but no Cancel, such as Yes and No, gives nullopt: Escape and
    // close then leave it up, as Serve sees no answer.
    const std::vector<int> answers = ButtonAnswers(type_);
    if (std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end()) return IDCANCEL;
    if (answers.size() == 1) return answers.front();
    return std::nullopt;
  }

  void WmPaint(DC& dc) override {
    dc.FillRect(window_->ClientRect(), controls::kFaceColour);
    dc.SelectFont(font_);
    dc.SetBkMode(BackgroundMode::transparent);
    dc.SetTextColor(controls::kTextColour);
    for (std::size_t i = 0; i < lines_.size(); ++i)
      dc.TextOut(kMargin, kMargin + static_cast<std::int32_t>(i) * lineHeight_, lines_[i]);
    const int byDefault = DefaultAnswer(type_);
    // Set only after the text lines, which are drawn from their left edge; the labels are placed
    // by the middle of their button.
    dc.SetTextAlign(kTextAlignCenter | kTextAlignTop);
    for (const auto& [answer, r] : buttons_) {
      dc.FillRect(r,
                  answer == byDefault ? controls::kHighlightColour : controls::kButtonFrameColour);
      // The frame is what the smaller face fill leaves uncovered: two pixels for the default
      // button, one for the others.
      const std::int32_t inset = answer == byDefault ? 2 : 1;
      dc.FillRect(InflateRect(r, -inset, -inset), controls::kButtonFaceColour);
      const std::int32_t textTop = r.top + (kButtonHeight - lineHeight_) / 2;
      dc.TextOut((r.left + r.right) / 2, textTop, ButtonLabel(answer));
    }
  }
  void WmLButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) override {
    pressed_ = ButtonAt(x, y);
  }
  void WmLButtonUp(std::uint32_t, std::int32_t x, std::int32_t y) override {
    const std::optional<int> released = ButtonAt(x, y);
    // Testing `released` first keeps a press and release that both missed the buttons from
    // comparing equal as two empty values.
    if (released && released == pressed_) answer_ = released;
    pressed_.reset();
  }
  void WmKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) override {
    if (key == vk::kReturn) answer_ = DefaultAnswer(type_);
    if (key == vk::kEscape) answer_ = EscapeAnswer();
  }
  void WmClose() override { answer_ = EscapeAnswer(); }

 private:
  std::optional<int> ButtonAt(std::int32_t x, std::int32_t y) const {
    for (const auto& [answer, r] : buttons_)
      if (PtInRect(r, {x, y})) return answer;
    return std::nullopt;
  }

  std::uint32_t type_;
  std::shared_ptr<Font> font_;
  std::vector<std::u16string> lines_;
  std::int32_t lineHeight_ = 0;
  std::vector<std::pair<int, RECT>> buttons_;
  // Declared after the font, lines and buttons, so it is destroyed before them.
  std::unique_ptr<X11Window> window_;
  std::optional<int> pressed_;
  std::optional<int> answer_;
};

}  // namespace

std::u16string ButtonLabel(int answer) {
  switch (answer) {
    case IDOK:
      return u"OK";
    case IDCANCEL:
      return u"Cancel";
    case IDABORT:
      return u"Abort";
    case IDRETRY:
      return u"Retry";
    case IDIGNORE:
      return u"Ignore";
    case IDYES:
      return u"Yes";
    case IDNO:
      return u"No";
    case IDTRYAGAIN:
      return u"Try Again";
    case IDCONTINUE:
      return u"Continue";
    default:
      return u"";
  }
}

namespace {

// One box from its window's opening to its answer.
class BoxModal final : public X11Modal {
 public:
  // Keeps its own copy of the request, because a queued box opens after ShowThen has returned.
  BoxModal(std::shared_ptr<X11MessageBoxWindow::Screen> screen, MessageBoxRequest request,
           MessageBoxAnswer answered)
      : screen_(std::move(screen)), request_(std::move(request)), answered_(std::move(answered)) {}
  // Takes the box off the screen and the shared list without calling back.
  ~BoxModal() override { Close(); }

  bool Open() override {
    std::string why;
    connection_ = X11Connection::Open(why);
    if (!connection_) {
      // With no box yet this answers nullopt, so the caller hears back even when no display opens.
      Cancel();
      return false;
    }
    box_ = std::make_unique<Box>(connection_, request_);
    const std::lock_guard lock(screen_->mutex);
    screen_->shown.push_back({box_->BoxWindow().Id(), box_->Buttons()});
    return true;
  }
  bool Serve() override {
    connection_->Pump();
    // Checked before the window's existence, so an answer given in the same pump as the window's
    // end still counts. Once Answer has run, box_ is null and must not be touched.
    if (const std::optional<int> answer = box_->Answer()) {
      Answer(answer);
      return true;
    }
    if (!box_->BoxWindow().Exists()) {
      Cancel();
      return true;
    }
    KeepX11DialogOver(box_->BoxWindow(), request_.owner);
    return false;
  }
  // As Escape would; nothing when the box never came up.
  void Cancel() override { Answer(box_ ? box_->EscapeAnswer() : std::nullopt); }
  // Valid only after Open has succeeded, since connection_ is null before.
  int Fd() const override { return connection_->Fd(); }

 private:
  void Answer(std::optional<int> answer) {
    Close();
    // The callback is taken out before it runs, so a later Cancel or a call from within it can't
    // answer twice. Close has already released the mutex, so the callback may call Shown.
    if (auto answered = std::exchange(answered_, nullptr)) answered(answer);
  }
  void Close() {
    if (!box_) return;
    // Read before the reset, as the list entry is found by an id that goes with the box.
    const unsigned long id = box_->BoxWindow().Id();
    box_.reset();
    const std::lock_guard lock(screen_->mutex);
    std::erase_if(screen_->shown, [&](const auto& s) { return s.window == id; });
  }

  std::shared_ptr<X11MessageBoxWindow::Screen> screen_;
  MessageBoxRequest request_;
  MessageBoxAnswer answered_;
  std::shared_ptr<X11Connection> connection_;
  std::unique_ptr<Box> box_;
};

}  // namespace

std::optional<int> X11MessageBoxWindow::Show(const MessageBoxRequest& request) {
  std::optional<int> answer;
  // Capturing the local by reference holds because RunModalHere returns only after the modal has
  // answered, or after a failed Open that answered too.
  BoxModal modal(screen_, request, [&](std::optional<int> a) { answer = a; });
  RunModalHere(modal);
  return answer;
}

void X11MessageBoxWindow::ShowThen(const MessageBoxRequest& request, MessageBoxAnswer answered) {
  // `this` is the source key by which EndModals can cancel this window's boxes.
  StartModal(std::make_unique<BoxModal>(screen_, request, std::move(answered)), this);
}

// Returns a copy made under the lock, so the caller can read it while boxes come and go.
std::vector<X11MessageBoxWindow::OnScreen> X11MessageBoxWindow::Shown() const {
  const std::lock_guard lock(screen_->mutex);
  return screen_->shown;
}

}  // namespace quillon::platform
