/*
 * Opens a plug-in's editor in an X11 window of its own, sends it real pointer input and finds
 * which window has the focus. OpenSideBySide comes first: the other functions use the host window
 * it creates.
 */
#include "tests/plugin/support/SideBySideEditors.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/vst2/Opcodes.h"

namespace quillon::test {

void OpenSideBySide(SideBySideEditor& editor, const std::filesystem::path& bundle, int index,
                    std::int32_t width, std::int32_t height) {
  ASSERT_TRUE(editor.host.load(bundle)) << editor.host.error();
  editor.host.start();
  editor.x = std::make_unique<X11TestHost>(width, height);
  if (!editor.x->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  // At width 400, index 2 puts the left edge at 800, right where index 1 ends.
  editor.x->MoveTo(index * width, 0);
  ASSERT_EQ(editor.host.dispatch(vst2::effEditOpen, 0, 0, editor.x->WindowHandle()), 1);
}

void ClickAt(SideBySideEditor& editor, platform::POINT point) {
  editor.x->MovePointer(reinterpret_cast<unsigned long>(editor.x->WindowHandle()), point.x,
                        point.y);
  editor.x->PressButton(1, true);
  editor.x->PressButton(1, false);
}

std::vector<unsigned long> EditorWindows(SideBySideEditor& editor) {
  std::vector<unsigned long> windows = editor.x->Children();
  // The list grows while it is walked, so children of children are found too; an index stays valid
  // when push_back moves the elements.
  for (std::size_t at = 0; at < windows.size(); ++at)
    for (const unsigned long child : editor.x->ChildrenOf(windows[at])) windows.push_back(child);
  return windows;
}

bool HasKeys(SideBySideEditor& editor) {
  const std::vector<unsigned long> windows = EditorWindows(editor);
  // The host window itself is not in the list, so focus there answers false.
  return std::ranges::find(windows, editor.x->FocusedWindow()) != windows.end();
}

}  // namespace quillon::test
