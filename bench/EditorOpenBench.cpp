// The editor through quillon.so in a real X server (Xvfb unless $DISPLAY is given): the time from
// effEditOpen to the end of the first idle call that paints it, for projects that ask too much of
// it: a title of 200 or 1,000 characters at the largest text size (1024 px), and an editor of
// 16,384 x 16,384 pixels. Each iteration opens and closes the editor of one loaded instance.
// "FirstOpenOfTheDemo" opens the demo's editor once in each fresh copy of its bundle, as a host's
// first editor of a session, whose panel draws the plug-in's own look for the first time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EditorProject.h"
#include "tests/plugin/support/LongTitleProject.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tools/bundle/Bundler.h"
#include "tools/demo/DemoProject.h"

namespace quillon {
namespace {

// The bundle of `project` in `folder`, or null with the benchmark skipped when there is no display.
std::filesystem::path BundleWithDisplay(benchmark::State& state, const test::TempFolder& folder,
                                        const std::vector<std::uint8_t>& project,
                                        const std::string& name) {
  std::string why;
  if (!test::EnsureTestDisplay(why)) {
    state.SkipWithError(why.c_str());
    return {};
  }
  const auto bundle = folder / (name + ".so");
  if (!tools::BundleProject(QUILLON_PLUGIN, project, bundle, why)) throw std::runtime_error(why);
  return bundle;
}

// Seconds from effEditOpen to the end of the first idle call, which paints.
double OpenPaintClose(test::InProcessHost& host, test::X11TestHost& parent) {
  const auto start = std::chrono::steady_clock::now();
  if (host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()) != 1)
    throw std::runtime_error("the editor did not open");
  host.dispatch(vst2::effEditIdle);
  const auto end = std::chrono::steady_clock::now();
  host.dispatch(vst2::effEditClose);
  return std::chrono::duration<double>(end - start).count();
}

void OpenAndPaint(benchmark::State& state, const std::vector<std::uint8_t>& project,
                  const std::string& name) {
  const test::TempFolder folder;
  const auto bundle = BundleWithDisplay(state, folder, project, name);
  if (bundle.empty()) return;
  test::InProcessHost host;
  if (!host.load(bundle)) throw std::runtime_error(host.error());
  host.start();
  test::X11TestHost parent(400, 1000);
  for (auto _ : state) state.SetIterationTime(OpenPaintClose(host, parent));
}

void BM_FirstOpenOfTheDemo(benchmark::State& state) {
  const test::TempFolder folder;
  const auto bundle = BundleWithDisplay(state, folder, demo::WriteDemoProject(), "Demo");
  if (bundle.empty()) return;
  test::X11TestHost parent(400, 1000);
  std::int32_t copy = 0;
  for (auto _ : state) {
    const auto library = folder / ("Copy" + std::to_string(copy++) + ".so");
    std::filesystem::copy_file(bundle, library);
    {
      test::InProcessHost host;
      if (!host.load(library)) throw std::runtime_error(host.error());
      host.start();
      state.SetIterationTime(OpenPaintClose(host, parent));
    }
    std::filesystem::remove(library);
  }
}

void BM_OpenLongTitle(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  OpenAndPaint(state, test::WriteLongTitleProject(length), "Title" + std::to_string(length));
}

void BM_OpenLargestEditorRequest(benchmark::State& state) {
  OpenAndPaint(state, test::WriteEditorProject({16384, 16384, u""}), "Huge");
}

BENCHMARK(BM_OpenLongTitle)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLargestEditorRequest)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpenOfTheDemo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace quillon
