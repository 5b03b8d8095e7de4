#pragma once
// Every message box of the system goes through MessageBox(), with the Windows type flags and
// answer codes (same values), so texts and flags travel unchanged, e.g. in "mbox" messages.
//
// Route: an installed sink (tests: a recorder with scripted answers) takes the box alone and
// answers at once. Otherwise the text always goes to standard error and, time-stamped, to the
// message log in the data folder (MessageLog.h), then to the on-screen window when one is set and
// can show it; without an answer from a window, the box answers its default button. A box said on
// a thread that speaks for a plug-in instance (SpeakingFor) takes that instance's route instead
// (MessageBoxSpeaker), which keeps a notice that finds no window for the instance's next window:
// what was said before the editor opened reaches the user who opens it.
// Any thread except the audio thread (the audio thread sends "mbox" instead). Nobody waits for a
// box on the screen: its answer comes later, through a callback on the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::platform {

// Button sets (low four bits).
inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr std::uint32_t MB_OKCANCEL = 0x1;
inline constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr std::uint32_t MB_YESNO = 0x4;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr std::uint32_t MB_CANCELTRYCONTINUE = 0x6;
inline constexpr std::uint32_t MB_TYPEMASK = 0xF;
// Icons.
inline constexpr std::uint32_t MB_ICONHAND = 0x10;
inline constexpr std::uint32_t MB_ICONERROR = MB_ICONHAND;
inline constexpr std::uint32_t MB_ICONSTOP = MB_ICONHAND;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr std::uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr std::uint32_t MB_ICONASTERISK = 0x40;
inline constexpr std::uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr std::uint32_t MB_ICONMASK = 0xF0;
// Default button, counted from the left.
inline constexpr std::uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr std::uint32_t MB_DEFBUTTON4 = 0x300;
inline constexpr std::uint32_t MB_DEFMASK = 0xF00;
// Modality (every box of ours is modal to its caller; kept so flags pass through unchanged).
inline constexpr std::uint32_t MB_APPLMODAL = 0x0000;
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr std::uint32_t MB_TASKMODAL = 0x2000;

// Answers: the button that closed the box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

struct MessageBoxRequest {
  std::u16string text;
  std::u16string caption;
  std::uint32_t type = MB_OK;
  // A window inside the one the box belongs over (its speaker's editor's own window); 0: none.
  // The box goes over the top-level window that holds it when the box shows, and follows when the
  // host embeds it into another one later.
  std::uintptr_t owner = 0;
};

// Where boxes go. Show answers the button pressed, or nullopt when it could not show the box
// (no display, wrong thread); the default button then answers.
using MessageBoxAnswer = std::function<void(std::optional<int>)>;

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  virtual std::optional<int> Show(const MessageBoxRequest& request) = 0;
  // Shows the box and answers through `answered`, at once or once the user did. By default,
  // Show's answer at once.
  virtual void ShowThen(const MessageBoxRequest& request, MessageBoxAnswer answered) {
    answered(Show(request));
  }
};

// The answers of the type's buttons, left to right (a set beyond MB_CANCELTRYCONTINUE is OK).
std::vector<int> ButtonAnswers(std::uint32_t type);

// Shows a box without waiting for it; `answered`, when given, gets the button that closed it.
void MessageBox(std::u16string_view text, std::uint32_t type = MB_OK,
                std::u16string_view caption = {}, std::function<void(int)> answered = {});
// What MessageBox writes to standard error and the message log, without showing a box (nothing
// while a sink is installed): for a text that must be on record before anyone shows it.
void LogMessageBoxText(std::u16string_view text, std::uint32_t type = MB_OK,
                       std::u16string_view caption = {});
// MessageBox for a text LogMessageBoxText has recorded already.
void MessageBoxAlreadyLogged(std::u16string_view text, std::uint32_t type = MB_OK,
                             std::u16string_view caption = {},
                             std::function<void(int)> answered = {});

// The answer of the type's default button. Button sets beyond MB_CANCELTRYCONTINUE count as
// MB_OK, and a default button past the last one means the first, so every type has an answer.
int DefaultAnswer(std::uint32_t type);

// Installs a sink that takes every box instead of the default route; null restores the default
// route. Answers the sink it replaced. A box being shown keeps its sink alive until it closes.
std::shared_ptr<MessageBoxSink> InstallMessageBoxSink(std::shared_ptr<MessageBoxSink> sink);

// The on-screen part of the default route for boxes said for nobody (the editor's window code sets
// it); null for none. Such a box that finds no window is on record only.
void SetMessageBoxWindow(std::shared_ptr<MessageBoxSink> window);

// Where a box or dialog said for a speaker shows.
struct SpeakerPlace {
  std::u16string title;
  std::uintptr_t owner = 0;  // as MessageBoxRequest::owner
};

// Who says a box: one plug-in instance. Its boxes without a caption are titled with its name; they
// show in its own window (its open editor's), over its owner window, never in another instance's.
// A notice it says while it has no window is kept for its window, each once and a bounded number,
// and goes with the speaker when no window came. Any thread.
class MessageBoxSpeaker : public std::enable_shared_from_this<MessageBoxSpeaker> {
 public:
  explicit MessageBoxSpeaker(std::u16string name) : name_(std::move(name)) {}
  MessageBoxSpeaker(const MessageBoxSpeaker&) = delete;
  MessageBoxSpeaker& operator=(const MessageBoxSpeaker&) = delete;

  void SetName(std::u16string name);
  std::u16string Name() const;
  // The window that shows its boxes from now on, placed over `owner` (its editor's own window, as
  // MessageBoxRequest::owner; null window: none). A window shows the boxes kept for it at once.
  void SetWindow(std::shared_ptr<MessageBoxSink> window, std::uintptr_t owner);
  // Where its windows belong (0: no editor of its shows them).
  std::uintptr_t Owner() const;
  // A box or dialog of its with `caption`: titled with the caption, or with the speaker's name when
  // it is empty, over its owner.
  SpeakerPlace PlaceFor(std::u16string_view caption) const;

 private:
  friend struct SpeakerRoute;
  std::u16string name_;
  std::shared_ptr<MessageBoxSink> window_;
  std::uintptr_t owner_ = 0;
  std::vector<MessageBoxRequest> unseen_;
};

// While it lives, the boxes and dialogs shown on this thread are said for `speaker` (null:
// nobody), which it keeps alive; the one it replaced speaks again afterwards. A scope object.
class SpeakingFor {
 public:
  explicit SpeakingFor(std::shared_ptr<MessageBoxSpeaker> speaker);
  ~SpeakingFor();
  SpeakingFor(const SpeakingFor&) = delete;
  SpeakingFor& operator=(const SpeakingFor&) = delete;

 private:
  std::shared_ptr<MessageBoxSpeaker> speaker_;
  MessageBoxSpeaker* previous_;
};

// Whom this thread speaks for now (null: nobody).
std::shared_ptr<MessageBoxSpeaker> CurrentSpeaker();

}  // namespace quillon::platform
