// A VST 2 host written by others, from Debian's packages, scans bundled plug-ins: its scanner
// must report the project's name, channels and unique id.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

constexpr const char* kQtractorScanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

// Passes the path through a shell inside single quotes, so the path itself must hold none. If the
// pipe can't be opened the result is empty, and the tests' prefix checks then fail.
std::string RunScanner(const std::filesystem::path& plugin) {
  // The scanner reads "VST2:<path>" lines from its standard input.
  const std::string command = "echo 'VST2:" + plugin.string() + "' | " + kQtractorScanner + " 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    // A line longer than 511 characters arrives in several reads, which the appending joins again.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // Waits for the scanner to end. Its exit status is dropped, so the tests judge by the text
    // alone.
    pclose(pipe);
  }
  return output;
}

TEST(HostScannerTest, QtractorScannerReportsTheBundledPlugin) {
  if (!std::filesystem::exists(kQtractorScanner)) GTEST_SKIP() << "qtractor is not installed";
  if (kSanitizerBuild) GTEST_SKIP() << "the host is not built with the sanitizer";
  TempFolder folder;
  ProjectHeader header;
  // Four characters, one byte each in the reported id: Q 0x51, n 0x6e, S 0x53, c 0x63 give
  // 0x516e5363.
  header.uniqueId = u"QnSc";
  header.flags = 0x1;
  header.programCount = 3;
  TestStructureSpec design;
  design.title = u"Scanned Synth";
  // One input and two outputs are what the scanner must print as 1:2; the two parameters below
  // become 2:0.
  design.inputs = {{u"In"}};
  design.outputs = {{u"L"}, {u"R"}};
  design.parameters = {{u"Gain", true, false, 0.5f}, {u"Tone", true, false, 0.5f}};
  const auto plugin = BundleForTest(QUILLON_TEST_SHELL_PLUGIN, WriteTestProject(header, design),
                                    folder.Path(), "ScannedSynth.so");
  const std::string said = RunScanner(plugin);
  SCOPED_TRACE(said);
  // One line: type|name|audio in:out|MIDI in:out|parameters in:out|flags|path|index|unique id.
  EXPECT_EQ(said.rfind("VST|Scanned Synth|1:2|1:0|2:0|", 0), 0u);
  EXPECT_NE(said.find("|" + plugin.string() + "|0|0x516e5363"), std::string::npos)
      << "'QnSc' packed first-high";
  // Standard error is merged into the text, so complaints printed there count too. The text also
  // holds the plug-in's path, which therefore must not contain this word.
  EXPECT_EQ(said.find("error"), std::string::npos);
}

// quillon.so itself, carrying a project with a skin, panel modules and a module whose DSP class is
// not written yet.
TEST(HostScannerTest, QtractorScannerReadsABundledProjectWithPanelModules) {
  if (!std::filesystem::exists(kQtractorScanner)) GTEST_SKIP() << "qtractor is not installed";
  if (kSanitizerBuild) GTEST_SKIP() << "the host is not built with the sanitizer";
  TempFolder folder;
  PlayThroughOptions project;
  project.title = u"Panel Modules";
  project.skin = true;
  project.addition = [](PlayThroughParts& p) {
    // The slider feeds the same input pin that ends the chain, while the list, text and oscillator
    // modules stay unwired: they only have to be present when the plug-in loads.
    p.Wire(*p.Add(u"Slider", {{u"Signal Out", 1, 5}}, u"Level").plugs[0], *p.after.plugs[0]);
    p.Add(u"List Entry", {{u"Choice", 1, 0}}, u"Wave");
    p.Add(u"Text Entry", {{u"Text", 1, 1}}, u"Name");
    p.Wire(*p.thru.plugs[1],
           *p.Add(u"Monitor", {{u"Signal In", 0, 5, 0, u"0"}}, u"Scope").plugs[0]);
    p.Add(u"Soundfont Oscillator", {{u"Left Out", 1, 5}}, u"Loop");
  };
  const auto plugin = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(project), folder.Path(),
                                    "PanelModules.so");
  const std::string said = RunScanner(plugin);
  SCOPED_TRACE(said);
  // The prefix stops after the audio channels, leaving the MIDI and parameter counts unchecked
  // here.
  EXPECT_EQ(said.rfind("VST|Panel Modules|1:2|", 0), 0u);
  // The project options above set no id, so this one is a default: P 0x50 and l 0x6c follow Q and
  // n.
  EXPECT_NE(said.find("|" + plugin.string() + "|0|0x516e506c"), std::string::npos)
      << "'QnPl' packed first-high";
  EXPECT_EQ(said.find("error"), std::string::npos);
}

}  // namespace
}  // namespace quillon::test
