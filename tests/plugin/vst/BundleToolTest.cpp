// The bundle tool checks that it was given quillon.so, and a project with the plug-in's own loader,
// before it writes a plug-in: it refuses any other file as the plug-in, and what the plug-in would
// refuse with the loader's reason, and a project whose graph can never run with the engine's own
// message, names the module types that are not built yet, and says what it wrote. A host loading
// a bundle made without the check gets no plug-in, and the plug-in's message log says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/support/StoppedEngineProjects.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {

ProgramRun RunTool(const std::filesystem::path& project, const std::filesystem::path& output,
                   const std::filesystem::path& plugin = QUILLON_PLUGIN) {
  return RunCollecting({QUILLON_BUNDLE_TOOL, plugin.string(), project.string(), output.string()});
}

std::vector<std::uint8_t> WithModuleOfUnregisteredType() {
  return WritePlayThroughProject({[](PlayThroughParts& p) {
    TypeRecord& unknown = p.r.Type(u"Nobody Registers This", 0x100, {{u"Out", 1, 5}});
    unknown.listed = false;
    p.r.AddChild(p.top, p.r.Module(unknown, u"Stranger", p.handle++).record);
  }});
}

TEST(BundleTool, WritesAProjectTheLoaderAcceptsAndNamesTheTypesNotBuiltYet) {
  TempFolder folder;
  const auto project = folder / "Panel.qn1";
  WriteFileBytes(
      project, WritePlayThroughProject({[](PlayThroughParts& p) {
        p.Wire(*p.Add(u"Line", {{u"Signal Out", 1, 5}}, u"Level").plugs[0], *p.after.plugs[0]);
      }}));
  const auto output = folder / "Panel.so";
  const ProgramRun run = RunTool(project, output);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Module types not built yet (their modules stay silent): \"Line\"\n"),
            std::string::npos)
      << run.output;
  ASSERT_TRUE(std::filesystem::exists(output));
  EXPECT_NE(run.output.find("Wrote " + output.string() + " (" +
                            std::to_string(std::filesystem::file_size(output)) + " bytes)\n"),
            std::string::npos)
      << run.output;
  InProcessHost host;
  EXPECT_TRUE(host.load(output)) << host.error();
}

// A hosting project that carries its plug-in, as ".so" or ".dll", hears nothing about it; one that
// names a file it does not carry hears that file's name.
TEST(BundleTool, NamesOnlyThePluginFilesAProjectDoesNotCarry) {
  TempFolder folder;
  const std::vector<std::uint8_t> library = ReadFileBytes(QUILLON_TEST_VST2_PLUGIN);
  struct Case {
    const char16_t* name;
    bool carried;
  };
  for (const Case c : {Case{u"Gain.so", true}, Case{u"Gain.DLL", true}, Case{u"Gone.so", false}}) {
    const HostedPluginSetup setup{.fileName = c.name,
                                  .library = c.carried ? library : std::vector<std::uint8_t>{}};
    const auto project = folder / "Hosting.qn1";
    WriteFileBytes(project, WritePlayThroughProject(HostingProject(setup)));
    const ProgramRun run = RunTool(project, folder / "Hosting.so");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string named =
        "Plug-in files the project names but does not carry (their modules stay silent): "
        "\"Gone.so\"\n";
    EXPECT_EQ(run.output.find("plug-in file of that name"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(named) != std::string::npos, !c.carried) << run.output;
  }
}

TEST(BundleTool, RefusesWhatThePluginWouldRefuseWithTheLoadersReason) {
  std::vector<std::uint8_t> damaged = WritePlayThroughProject({});
  damaged.resize(damaged.size() * 2 / 3);
  const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ',
                                          'w', 'o', 'r', 'l', 'd', '\n'};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string toolSays;
    std::string logSays;  // the plug-in's log when a host loads the bundle anyway
  };
  const Case cases[] = {
      {"NotAProject", text,
       "is refused: not a project this plug-in loads: Load Cancelled.  This file is not a Quillon "
       "project.",
       "Load Cancelled.  This file is not a Quillon project."},
      {"Damaged", damaged, "is refused: the project is damaged: Archive",
       "The project inside this plug-in is damaged"},
      {"Unregistered", WithModuleOfUnregisteredType(),
       "is refused: the module \"Stranger\": its type \"Nobody Registers This\" is not registered",
       "could not be loaded: the module \"Stranger\": its type \"Nobody Registers This\" is not "
       "registered."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto project = folder / (std::string(c.name) + ".qn1");
    WriteFileBytes(project, c.bytes);
    const auto output = folder / (std::string(c.name) + ".so");
    const ProgramRun run = RunTool(project, output);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.toolSays), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(output));

    const auto bundled =
        BundleForTest(QUILLON_PLUGIN, c.bytes, folder.Path(), std::string(c.name) + ".so");
    InProcessHost host;
    EXPECT_FALSE(host.load(bundled));
    EXPECT_EQ(host.effect(), nullptr);
    const std::string log = ReadText(folder / c.name / "messages.log");
    EXPECT_NE(log.find(c.logSays), std::string::npos) << log;
  }
}

// A graph with a feedback path, or a polyphonic path between two voice allocators, leaves the
// plug-in's engine stopped and silent: the bundler says what the engine says, in one line, and
// writes nothing.
TEST(BundleTool, RefusesAProjectWhoseEngineWouldStayStoppedWithTheEnginesMessage) {
  TempFolder folder;
  for (const StoppedEngineProject& p : StoppedEngineProjects()) {
    SCOPED_TRACE(p.name);
    const auto project = folder / (p.name + ".qn1");
    WriteFileBytes(project, p.bytes);
    const auto output = folder / (p.name + ".so");
    const ProgramRun run = RunTool(project, output);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("quillon_bundle: " + project.string() + " is refused: " + p.says +
                              kStoppedEngineAdvice + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// Any other file as the plug-in (the project would lie where no loader looks for it) is refused
// before the project is read, and nothing is written.
TEST(BundleTool, RefusesAPluginThatIsNotQuillonSo) {
  TempFolder folder;
  const auto project = folder / "Good.qn1";
  WriteFileBytes(project, WritePlayThroughProject({}));
  const auto text = folder / "notes.txt";
  WriteFileBytes(text, {'h', 'e', 'l', 'l', 'o', '\n'});
  const auto truncated = folder / "cut.so";
  std::filesystem::copy_file(QUILLON_PLUGIN, truncated);
  std::filesystem::resize_file(truncated, 200);
  struct Case {
    std::filesystem::path plugin;
    const char* reason;
  };
  const Case cases[] = {
      {text, "it is not a plug-in library for this machine"},
      {truncated, "its section table is damaged"},
      {QUILLON_TEST_VST2_PLUGIN, "it is a library, but not the quillon.so the build makes"},
      {QUILLON_BUNDLE_TOOL, "it is a program, not a plug-in library"},
      {folder / "missing.so", "it is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin.string());
    const auto output = folder / "Out.so";
    const ProgramRun run = RunTool(project, output, c.plugin);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "quillon_bundle: " + c.plugin.string() + " is not quillon.so (" +
                              c.reason + "): give the one the build made\n");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  // A bundle made from quillon.so is quillon.so too: its project is replaced.
  const auto first =
      BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({}), folder.Path(), "First.so");
  const ProgramRun again = RunTool(project, folder / "Second.so", first);
  EXPECT_EQ(again.status, 0) << again.output;
}

// OUT.so that is the project or the plug-in, by the same name or through a symbolic or a hard
// link, would lose what the bundle is made from (the project may be the user's only copy): it is
// refused with the reason, and both files stay byte for byte.
TEST(BundleTool, RefusesToWriteOverItsProjectOrItsPlugin) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const auto project = folder / "Song.qn1";
  WriteFileBytes(project, WritePlayThroughProject({}));
  const auto plugin = folder / "quillon.so";
  fs::copy_file(QUILLON_PLUGIN, plugin);
  fs::create_symlink(project, folder / "ProjectLink.so");
  fs::create_hard_link(project, folder / "ProjectHard.so");
  fs::create_symlink("quillon.so", folder / "PluginLink.so");  // relative, as users make them
  fs::create_hard_link(plugin, folder / "PluginHard.so");
  const std::vector<std::uint8_t> projectBytes = ReadFileBytes(project);
  const std::vector<std::uint8_t> pluginBytes = ReadFileBytes(plugin);
  struct Case {
    fs::path output;
    std::string is;
  };
  const Case cases[] = {
      {project, "the project " + project.string()},
      {folder / "ProjectLink.so", "the project " + project.string()},
      {folder / "ProjectHard.so", "the project " + project.string()},
      {plugin, "the plug-in " + plugin.string()},
      {folder / "PluginLink.so", "the plug-in " + plugin.string()},
      {folder / "PluginHard.so", "the plug-in " + plugin.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string());
    const ProgramRun run = RunTool(project, c.output, plugin);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "quillon_bundle: " + c.output.string() + " is " + c.is +
                              " (the same file), which writing it would lose: nothing is "
                              "written\n");
  }
  // Once at the end: a file written over stays changed.
  EXPECT_EQ(ReadFileBytes(project), projectBytes);
  EXPECT_EQ(ReadFileBytes(plugin), pluginBytes);
  EXPECT_TRUE(fs::is_symlink(folder / "ProjectLink.so"));
  // A link to neither is an ordinary output.
  fs::create_symlink("elsewhere.so", folder / "Other.so");
  EXPECT_EQ(RunTool(project, folder / "Other.so", plugin).status, 0);
}

}  // namespace
}  // namespace quillon::test
