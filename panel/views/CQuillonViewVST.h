#pragma once
// The plug-in's top view: view type 128 and no scroll window around the panel. Show creates its
// window as a child of the host window it was given, sizes the panel tree to the view and shows
// it. Keys go to the focus owner, or to the view when nothing has the focus; characters only to a
// focus owner other than the view. GUI thread only.

#include "panel/views/CQuillonViewBase.h"

namespace quillon {

class CQuillonViewVST final : public CQuillonViewBase {
 public:
  CQuillonViewVST();
  ~CQuillonViewVST() override;

  // The window the editor's window goes into (not owned); kept until the next call.
  void SetHostWindow(platform::Window* host) { host_ = host; }
  void Show() override;
  void SetRect(const RECT& rect) override;
  VisualSize GetMinimumSize() override;
  void WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override;

 private:
  platform::Window* host_ = nullptr;
};

}  // namespace quillon
