#pragma once
// Projects of the test writer loaded through the real classes into a fake document, and the DSP
// graph built from them under a real engine. The test module types live in the process registry:
// "Doc Source" (Out, streaming its value), "Doc Thru" (In -> Out), "Doc Sink" (two inputs it
// records), "Doc Spread" (an auto-duplicating input "In" and an output), each noting the order
// in which it first runs. Test thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "document/loader/ProjectTree.h"
#include "engine/master/QnAudioMaster.h"
#include "engine/module/ModuleClass.h"
#include "tests/document/DocumentFakes.h"
#include "tests/document/PatchManagerStandIn.h"
#include "tests/support/DamagedProjects.h"
#include "tools/projectwriter/DocumentRecords.h"
#include "tests/support/FakeShell.h"

namespace quillon::test {

using namespace quillon::projectwriter;

inline constexpr std::int32_t kDocBlock = 96;

class DocTestModule : public ug_base {
 public:
  DocTestModule();
  void Run(std::int32_t offset, std::int32_t count);
  std::int64_t firstRun = -1;
  static std::int64_t runCounter;

 protected:
  virtual void Work(std::int32_t, std::int32_t) {}
};

class DocSource : public DocTestModule {
 public:
  ug_base* Create() override { return new DocSource; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

 protected:
  void Work(std::int32_t offset, std::int32_t count) override;
  float* out_ = nullptr;
};

class DocThru : public DocTestModule {
 public:
  ug_base* Create() override { return new DocThru; }
  void ListInterface(PinList& pins) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

 protected:
  void Work(std::int32_t offset, std::int32_t count) override;
  float* in_ = nullptr;
  float* out_ = nullptr;
};

class DocSink : public DocTestModule {
 public:
  ug_base* Create() override { return new DocSink; }
  void ListInterface(PinList& pins) override;
  std::vector<float> heard[2];

 protected:
  void Work(std::int32_t offset, std::int32_t count) override;
};

class DocSpread : public DocTestModule {
 public:
  ug_base* Create() override { return new DocSpread; }
  void ListInterface(PinList& pins) override;
};

// "Doc Knob": a parameter input "Level" (the type's parameter 0) and an output.
class DocKnob : public DocTestModule {
 public:
  ug_base* Create() override { return new DocKnob; }
  void ListInterface(PinList& pins) override;
  float level = 0;
};

// "Doc Gui Param": an auto-duplicating GUI-side parameter output "Value" (parameter 0).
class DocGuiParam : public DocTestModule {
 public:
  ug_base* Create() override { return new DocGuiParam; }
  void ListInterface(PinList& pins) override;
};

// Pin table of "Doc Spread" as a project's type record describes it (the others: DamagedProjects.h).
std::vector<PinLayout> SpreadPins();

class ProjectFixture {
 public:
  ProjectFixture();
  ~ProjectFixture();

  // Loads tree bytes written for `version`; throws what the loader throws.
  void Load(const std::vector<std::uint8_t>& bytes, std::int32_t version);
  CContainer& Root() const { return *tree.Root(); }
  // The first child (in list order) with that title.
  CUG* Find(const std::u16string& title) const;
  // Builds the graph, sorts it and starts the engine (FeedbackTrace passes through).
  void Start();
  void Run(std::int32_t blocks);
  // The DSP twin of the module titled so.
  template <class M>
  M* Dsp(const std::u16string& title) const {
    CUG* module = Find(title);
    return module ? dynamic_cast<M*>(module->GetDspObject()) : nullptr;
  }

  PatchManagerStandInScope patches;
  FakeDocument document;
  FakeShell shell;
  QnAudioMaster engine;
  ProjectTree tree;
};

}  // namespace quillon::test
