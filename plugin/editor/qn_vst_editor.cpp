#include "plugin/editor/qn_vst_editor.h"

#include <mutex>
#include <string>
#include <utility>

#include "document/docob/IDocument.h"
#include "document/structure/CContainer.h"
#include "platform/files/MessageLog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/x11/X11DialogPresenter.h"
#include "platform/gui/x11/X11FileChooser.h"
#include "platform/gui/x11/X11MessageBox.h"
#include "plugin/editor/PanelWindows.h"

namespace quillon {

namespace {

void LogRefusal(const std::string& why) {
  platform::AppendToMessageLog(platform::MessageLogPath(), "The editor did not open: " + why);
}

// While an editor of this process is open in an X display, message boxes show there too, and
// dialogs, file dialogs and module panels show there in windows of ours, unless a presenter or
// chooser was installed already (a test playing the user keeps its own). Hosts open editors on
// several GUI threads: the count and the installed windows change under one lock.
std::mutex gDisplayLock;
int gEditorsOnDisplay = 0;
std::shared_ptr<platform::X11DialogPresenter> gPresenter;
std::shared_ptr<platform::X11FileChooser> gChooser;
std::shared_ptr<PanelWindows> gPanels;

void InstallDialogs() {
  gPresenter = std::make_shared<platform::X11DialogPresenter>();
  if (auto previous = platform::InstallDialogPresenter(gPresenter)) {
    platform::InstallDialogPresenter(std::move(previous));
  }
  gChooser = std::make_shared<platform::X11FileChooser>(gPresenter);
  if (auto previous = platform::InstallFileChooser(gChooser)) {
    platform::InstallFileChooser(std::move(previous));
  }
  gPanels = std::make_shared<PanelWindows>();
  if (auto previous = InstallPanelWindowPresenter(gPanels)) {
    InstallPanelWindowPresenter(std::move(previous));
  }
}

// Removes ours where they are still installed, and ends the dialogs they show.
void RemoveDialogs() {
  if (auto current = platform::InstallDialogPresenter(nullptr); current != gPresenter)
    platform::InstallDialogPresenter(std::move(current));
  if (auto current = platform::InstallFileChooser(nullptr); current != gChooser)
    platform::InstallFileChooser(std::move(current));
  if (auto current = InstallPanelWindowPresenter(nullptr); current != gPanels)
    InstallPanelWindowPresenter(std::move(current));
  gPanels->CloseAll();
  gPanels.reset();
  gPresenter->EndAll();
  gPresenter.reset();
  gChooser.reset();
}

// The panel windows while any editor is on a display: an editor on another thread may remove them.
std::shared_ptr<PanelWindows> Panels() {
  const std::lock_guard lock(gDisplayLock);
  return gPanels;
}

void EditorOnDisplay(bool opened) {
  const std::lock_guard lock(gDisplayLock);
  if (opened && gEditorsOnDisplay++ == 0) {
    platform::SetMessageBoxWindow(std::make_shared<platform::X11MessageBoxWindow>());
    InstallDialogs();
  }
  if (!opened && --gEditorsOnDisplay == 0) {
    platform::SetMessageBoxWindow(nullptr);
    RemoveDialogs();
  }
}

}  // namespace

std::int32_t qn_vst_editor::BoundedSide(std::int32_t side, std::int32_t fallback) {
  if (side <= 0) return fallback;
  return side > kMaxSide ? kMaxSide : side;
}

qn_vst_editor::qn_vst_editor(vst2::AudioEffect* effect, CContainer* structure, std::int32_t width,
                             std::int32_t height,
                             std::shared_ptr<platform::MessageBoxSpeaker> speaker)
    : AEffEditor(effect), structure_(structure), speaker_(std::move(speaker)) {
  const std::int32_t w = BoundedSide(width, kDefaultWidth);
  const std::int32_t h = BoundedSide(height, kDefaultHeight);
  if (width > kMaxSide || height > kMaxSide)
    platform::AppendToMessageLog(platform::MessageLogPath(),
                                 "The project asks for an editor of " + std::to_string(width) +
                                     " x " + std::to_string(height) + " pixels; it opens at " +
                                     std::to_string(w) + " x " + std::to_string(h) + ", at most " +
                                     std::to_string(kMaxSide) + " a side");
  rect_ = {0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
  view_.SetModel(structure);
  view_.SetRect({0, 0, w, h});
}

qn_vst_editor::~qn_vst_editor() { close(); }

bool qn_vst_editor::getRect(vst2::ERect** rect) {
  *rect = &rect_;
  return true;
}

bool qn_vst_editor::open(void* parentWindow) {
  if (isOpen()) {
    LogRefusal("it is open already");
    return false;
  }
  std::string why;
  host_ = platform::OpenHostWindow(reinterpret_cast<std::uintptr_t>(parentWindow), why);
  if (!host_) {
    LogRefusal(why);
    return false;
  }
  OpenIn(*host_);
  systemWindow = parentWindow;
  EditorOnDisplay(true);
  boxesDue_ = speaker_ != nullptr;
  host_->PumpEvents();
  return true;
}

bool qn_vst_editor::OpenIn(platform::Window& host) {
  if (isOpen()) return false;
  view_.SetHostWindow(&host);
  if (structure_) structure_->ShowInView(&view_);
  view_.Show();
  systemWindow = &host;
  return true;
}

void qn_vst_editor::close() {
  if (!isOpen()) return;
  // The about dialogs this editor's panel opened go with it, as owned windows do.
  if (IDocument* document = structure_ ? structure_->GetDocument() : nullptr)
    document->EndAboutBoxes();
  if (const auto panels = Panels()) panels->CloseFor(speaker_.get());
  view_.Hide();
  view_.DeleteOwnedChildren();
  view_.SetHostWindow(nullptr);
  if (host_ && speaker_) speaker_->SetWindow(nullptr, 0);
  boxesDue_ = false;
  if (host_) EditorOnDisplay(false);
  host_.reset();
  systemWindow = nullptr;
}

void qn_vst_editor::idle() {
  // Not from within the open: hosts embed the window they gave us into a frame of theirs, or
  // replace it, once the open returned. The boxes go over whichever window holds ours then.
  if (std::exchange(boxesDue_, false) && view_.Wnd())
    speaker_->SetWindow(std::make_shared<platform::X11MessageBoxWindow>(),
                        view_.Wnd()->NativeHandle());
  if (host_) host_->PumpEvents();
  if (const auto panels = Panels()) panels->Pump(speaker_.get());
}

}  // namespace quillon
