#include "tests/plugin/support/SideBySideEditors.h"

#include <gtest/gtest.h>

#include "platform/vst2/Opcodes.h"

namespace quillon::test {

void OpenSideBySide(SideBySideEditor& editor, const std::filesystem::path& bundle, int index,
                    std::int32_t width, std::int32_t height) {
  ASSERT_TRUE(editor.host.load(bundle)) << editor.host.error();
  editor.host.start();
  editor.x = std::make_unique<X11TestHost>(width, height);
  if (!editor.x->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  editor.x->MoveTo(index * width, 0);
  ASSERT_EQ(editor.host.dispatch(vst2::effEditOpen, 0, 0, editor.x->WindowHandle()), 1);
}

}  // namespace quillon::test
