#include "platform/gui/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <utility>

#include "platform/files/MessageLog.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {
namespace {

struct ButtonSet {
  int count;
  int answers[3];
};

// Indexed by the type's low four bits, buttons left to right.
constexpr ButtonSet kButtonSets[] = {
    {1, {IDOK}},
    {2, {IDOK, IDCANCEL}},
    {3, {IDABORT, IDRETRY, IDIGNORE}},
    {3, {IDYES, IDNO, IDCANCEL}},
    {2, {IDYES, IDNO}},
    {2, {IDRETRY, IDCANCEL}},
    {3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

const char* IconWord(std::uint32_t type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return "error";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONWARNING:
      return "warning";
    case MB_ICONINFORMATION:
      return "information";
    default:
      return "message";
  }
}

// Boxes kept for a window at most; more go to the log only.
constexpr std::size_t kMaxUnseen = 16;

// Created on first use: boxes may be shown while the library's static registrations run.
struct Routes {
  std::mutex mutex;
  std::shared_ptr<MessageBoxSink> sink;
  std::shared_ptr<MessageBoxSink> window;
};

Routes& TheRoutes() {
  static Routes routes;
  return routes;
}

std::string Describe(const MessageBoxRequest& request) {
  std::string line = std::string(IconWord(request.type)) + ": ";
  if (!request.caption.empty()) line += Utf16ToUtf8(request.caption) + ": ";
  return line + Utf16ToUtf8(request.text);
}

// One line, as in the log: a box's paragraphs would leave blank lines between other programs'.
void WriteToStandardError(const std::string& described) {
  const std::string line = "quillon " + OneLine(described) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);  // one write, so lines of threads don't mix
  std::fflush(stderr);
}

const ButtonSet& ButtonsOf(std::uint32_t type) {
  const std::uint32_t set = type & MB_TYPEMASK;
  return set < std::size(kButtonSets) ? kButtonSets[set] : kButtonSets[MB_OK];
}

}  // namespace

std::vector<int> ButtonAnswers(std::uint32_t type) {
  const ButtonSet& buttons = ButtonsOf(type);
  return {buttons.answers, buttons.answers + buttons.count};
}

int DefaultAnswer(std::uint32_t type) {
  const ButtonSet& buttons = ButtonsOf(type);
  const auto index = static_cast<int>((type & MB_DEFMASK) >> 8);
  return buttons.answers[index < buttons.count ? index : 0];
}

namespace {

std::shared_ptr<MessageBoxSink> Route(bool sink) {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  return sink ? routes.sink : routes.window;
}

void Record(const MessageBoxRequest& request) {
  const std::string described = Describe(request);
  WriteToStandardError(described);
  AppendToMessageLog(MessageLogPath(), described);
}

bool SameBox(const MessageBoxRequest& a, const MessageBoxRequest& b) {
  return a.text == b.text && a.caption == b.caption && a.type == b.type;
}

// Once, while there is room.
void Keep(std::vector<MessageBoxRequest>& unseen, const MessageBoxRequest& request) {
  if (unseen.size() < kMaxUnseen &&
      std::none_of(unseen.begin(), unseen.end(),
                   [&](const MessageBoxRequest& box) { return SameBox(box, request); }))
    unseen.push_back(request);
}

// A plain pointer, kept alive by the SpeakingFor that set it: a thread-local with a destructor
// would keep the plug-in's library loaded after the host closed it, until the thread ends.
thread_local MessageBoxSpeaker* tSpeaker = nullptr;

}  // namespace

// The route of a box said for a speaker, under the routes' lock.
struct SpeakerRoute {
  static SpeakerPlace PlaceFor(const MessageBoxSpeaker& speaker, std::u16string_view caption) {
    return {caption.empty() ? speaker.name_ : std::u16string(caption), speaker.owner_};
  }
  // The box as its speaker's window shows it: titled and placed.
  static MessageBoxRequest Placed(const MessageBoxSpeaker& speaker, MessageBoxRequest request) {
    SpeakerPlace place = PlaceFor(speaker, request.caption);
    request.caption = std::move(place.title);
    request.owner = place.owner;
    return request;
  }
  static std::shared_ptr<MessageBoxSink> WindowOrKeep(MessageBoxSpeaker& speaker,
                                                      MessageBoxRequest& request, bool keep) {
    if (!speaker.window_) {
      if (keep) Keep(speaker.unseen_, request);
      return nullptr;
    }
    request = Placed(speaker, std::move(request));
    return speaker.window_;
  }
};

namespace {

// The window, or null after keeping a speaker's box for its next one (when `keep`); a speaker's
// box comes back titled and placed. One look under the lock, so that a window set meanwhile finds
// the box.
std::shared_ptr<MessageBoxSink> WindowOrKeep(MessageBoxSpeaker* speaker, MessageBoxRequest& request,
                                             bool keep) {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  if (speaker) return SpeakerRoute::WindowOrKeep(*speaker, request, keep);
  return routes.window;
}

void Show(std::u16string_view text, std::uint32_t type, std::u16string_view caption, bool log,
          std::function<void(int)> answered) {
  MessageBoxRequest request{std::u16string(text), std::u16string(caption), type};
  const bool waited = static_cast<bool>(answered);
  const auto answer = [type, answered = std::move(answered)](std::optional<int> button) {
    if (answered) answered(button.value_or(DefaultAnswer(type)));
  };
  if (auto sink = Route(true)) return sink->ShowThen(request, answer);
  if (log) Record(request);
  if (auto window = WindowOrKeep(tSpeaker, request, !waited))
    return window->ShowThen(request, answer);
  answer(std::nullopt);
}

}  // namespace

void LogMessageBoxText(std::u16string_view text, std::uint32_t type, std::u16string_view caption) {
  if (!Route(true)) Record({std::u16string(text), std::u16string(caption), type});
}

void MessageBox(std::u16string_view text, std::uint32_t type, std::u16string_view caption,
                std::function<void(int)> answered) {
  Show(text, type, caption, true, std::move(answered));
}

void MessageBoxAlreadyLogged(std::u16string_view text, std::uint32_t type,
                             std::u16string_view caption, std::function<void(int)> answered) {
  Show(text, type, caption, false, std::move(answered));
}

std::shared_ptr<MessageBoxSink> InstallMessageBoxSink(std::shared_ptr<MessageBoxSink> sink) {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  return std::exchange(routes.sink, std::move(sink));
}

void SetMessageBoxWindow(std::shared_ptr<MessageBoxSink> window) {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  routes.window = std::move(window);
}

void MessageBoxSpeaker::SetName(std::u16string name) {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  name_ = std::move(name);
}

std::u16string MessageBoxSpeaker::Name() const {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  return name_;
}

std::uintptr_t MessageBoxSpeaker::Owner() const {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  return owner_;
}

SpeakerPlace MessageBoxSpeaker::PlaceFor(std::u16string_view caption) const {
  Routes& routes = TheRoutes();
  std::lock_guard lock(routes.mutex);
  return SpeakerRoute::PlaceFor(*this, caption);
}

void MessageBoxSpeaker::SetWindow(std::shared_ptr<MessageBoxSink> window, std::uintptr_t owner) {
  Routes& routes = TheRoutes();
  std::vector<MessageBoxRequest> unseen;
  {
    std::lock_guard lock(routes.mutex);
    window_ = window;
    owner_ = window ? owner : 0;
    if (!window) return;
    unseen.swap(unseen_);
    for (MessageBoxRequest& request : unseen) request = SpeakerRoute::Placed(*this, request);
  }
  // On record already; their answers were given when they were kept.
  for (const MessageBoxRequest& request : unseen) window->ShowThen(request, [](auto) {});
}

SpeakingFor::SpeakingFor(std::shared_ptr<MessageBoxSpeaker> speaker)
    : speaker_(std::move(speaker)), previous_(std::exchange(tSpeaker, speaker_.get())) {}

SpeakingFor::~SpeakingFor() { tSpeaker = previous_; }

std::shared_ptr<MessageBoxSpeaker> CurrentSpeaker() {
  return tSpeaker ? tSpeaker->shared_from_this() : nullptr;
}

}  // namespace quillon::platform
