#include "platform/gui/MessageBox.h"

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

void WriteToStandardError(const std::string& described) {
  const std::string line = "quillon " + described + "\n";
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

void Show(std::u16string_view text, std::uint32_t type, std::u16string_view caption, bool log,
          std::function<void(int)> answered) {
  const MessageBoxRequest request{std::u16string(text), std::u16string(caption), type};
  const auto answer = [type, answered = std::move(answered)](std::optional<int> button) {
    if (answered) answered(button.value_or(DefaultAnswer(type)));
  };
  if (auto sink = Route(true)) return sink->ShowThen(request, answer);
  if (log) Record(request);
  if (auto window = Route(false)) return window->ShowThen(request, answer);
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

}  // namespace quillon::platform
