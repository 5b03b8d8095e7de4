#pragma once
// Whether a loaded project's graph can run, asked of the engine life cycle itself: the
// application's own engine start (CQuillonAppBase::StartEngine) on the graph, by an application
// with no host whose engine never plays and is deleted again. A graph with a feedback path, or a
// polyphonic path between two voice allocators, makes the engine stay stopped; the tools refuse
// such a project with the text the engine would show. Nothing is shown or written. One thread,
// the application's GUI thread (the one that made it).

#include <memory>
#include <string>

namespace quillon {

class HostGraph;
class IQnAudioMaster;

class EngineStartCheck {
 public:
  EngineStartCheck();
  ~EngineStartCheck();

  // The engine while Refusal builds the graph, else null: what the document that holds the
  // graph's modules answers them (IDocument::GetEngine), as the plug-in's document does.
  IQnAudioMaster* Engine() const;

  // The text the engine shows when it stays stopped on `graph`; empty when it starts. The graph's
  // DSP objects are forgotten again either way.
  std::u16string Refusal(HostGraph& graph);

 private:
  class App;
  std::unique_ptr<App> app_;
};

}  // namespace quillon
