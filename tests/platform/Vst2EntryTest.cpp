// Loading a plug-in library through its exported entry, as Linux hosts do.

#include "platform/vst2/AEffect.h"
#include "platform/vst2/Opcodes.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/testplugins/TestVst2Plugin.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace quillon::test {
namespace {

using namespace quillon::vst2;

// One way of asking a library for its entry. `asked` is what the host requests and `used` the name
// it has to end up with: `automatic` takes VSTPluginMain where the library has it and falls back
// to `main` where it does not.
struct EntryCase {
  const char* name;
  const char* library;
  EntryName asked;
  EntryName used;
  friend void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }
};

class Vst2EntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Vst2EntryTest, HostSeesTheRecordThroughEitherEntryName) {
  const EntryCase& c = GetParam();
  InProcessHost host;
  ASSERT_TRUE(host.load(c.library, c.asked)) << host.error();
  EXPECT_EQ(host.usedEntry(), c.used);

  const AEffect& effect = *host.effect();
  EXPECT_EQ(effect.magic, 0x56737450);  // 'VstP'
  EXPECT_EQ(effect.numInputs, 2);
  EXPECT_EQ(effect.numOutputs, 2);
  EXPECT_EQ(effect.numParams, 3);
  EXPECT_EQ(effect.numPrograms, 2);
  EXPECT_EQ(effect.uniqueID, testplugin::kUniqueId);
  EXPECT_EQ(effect.flags, 1 | 16 | 32);  // editor, replacing, program chunks
  EXPECT_EQ(effect.resvd2, 0);
  EXPECT_EQ(effect.processDoubleReplacing, nullptr);
  EXPECT_NE(effect.object, nullptr);
  // Asked inside the entry, before the record existed.
  EXPECT_EQ(host.calls(audioMasterVersion), 1);
}

// The last argument turns each case's `name` into the test's suffix. GoogleTest accepts only
// letters, digits and underscores there and needs the names to be unique, so a new case must
// follow both rules.
INSTANTIATE_TEST_SUITE_P(
    Entries, Vst2EntryTest,
    ::testing::Values(EntryCase{"FirstChoiceOfTwo", QUILLON_TEST_VST2_PLUGIN, EntryName::automatic,
                                EntryName::vstPluginMain},
                      EntryCase{"MainOfTwo", QUILLON_TEST_VST2_PLUGIN, EntryName::main,
                                EntryName::main},
                      EntryCase{"MainOnly", QUILLON_TEST_VST2_PLUGIN_MAIN_ONLY,
                                EntryName::automatic, EntryName::main}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

TEST(Vst2LoadTest, FailedLoadsSayWhyAndLeaveNoPlugin) {
  struct Case {
    const char* library;
    EntryName entry;
    std::intptr_t hostVersion;
    const char* reason;
  };
  // The failures come from successive stages: the file does not load, the asked entry is absent,
  // or the entry runs but gives no effect. An explicit `vstPluginMain` must not fall back to
  // `main`, which this same library does export. The host version steers the test plug-in in the
  // last two cases.
  const Case cases[] = {
      {"/nonexistent/plugin.so", EntryName::automatic, 2400, "cannot load"},
      {QUILLON_TEST_VST2_PLUGIN_MAIN_ONLY, EntryName::vstPluginMain, 2400,
       "no entry named VSTPluginMain"},
      {QUILLON_TEST_VST2_PLUGIN, EntryName::automatic, 0,
       "no effect"},  // the plug-in refuses the host
      {QUILLON_TEST_VST2_PLUGIN, EntryName::automatic, -1, "no effect"},  // its factory throws
  };
  for (const Case& c : cases) {
    InProcessHost host(HostOptions{.version = c.hostVersion});
    EXPECT_FALSE(host.load(c.library, c.entry)) << c.library;
    EXPECT_THAT(host.error(), ::testing::HasSubstr(c.reason));
    EXPECT_EQ(host.effect(), nullptr);
  }
}

TEST(Vst2LoadTest, OnlyTheEntryNamesAreExported) {
  // Looking names up through this handle searches the library and its dependencies, not the test
  // program, so the program's own `main` cannot satisfy the check below.
  void* library = dlopen(QUILLON_TEST_VST2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "VSTPluginMain"), nullptr);
  EXPECT_NE(dlsym(library, "main"), nullptr);
  // The vtable and type info of the base class stay inside the library.
  EXPECT_EQ(dlsym(library, "_ZTVN7quillon4vst211AudioEffectE"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZTIN7quillon4vst211AudioEffectE"), nullptr);
  dlclose(library);
}

// A process maps a library once however often it is loaded, so both instances share its globals.
// Parameter values therefore have to live in each effect: setting the first to 0.25 leaves the
// second at its default of 0.5, and closing the first must not disturb the second.
TEST(Vst2LoadTest, TwoInstancesOfOneLibraryKeepTheirOwnState) {
  InProcessHost first;
  InProcessHost second;
  ASSERT_TRUE(first.load(QUILLON_TEST_VST2_PLUGIN)) << first.error();
  ASSERT_TRUE(second.load(QUILLON_TEST_VST2_PLUGIN)) << second.error();
  first.setParameter(testplugin::kGain, 0.25f);
  EXPECT_EQ(first.getParameter(testplugin::kGain), 0.25f);
  EXPECT_EQ(second.getParameter(testplugin::kGain), 0.5f);
  first.close();
  EXPECT_EQ(second.getParameter(testplugin::kGain), 0.5f);
}

}  // namespace
}  // namespace quillon::test
