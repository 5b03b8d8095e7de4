#pragma once
// The envelope editor on the panel: the document of a "Multistage Env" module whose value is the
// envelope's text (EnvelopeSegments.h), one text per program, kept in the module's text patch
// parameter (id 0) of the patch memory, so that a project's shape plays, follows program changes
// and travels in the chunk; without such a parameter, in the control itself. Its face
// (EnvelopeEditor.h) edits the points; every drag step publishes the compiled node list to the
// module's DSP objects (EnvelopeShapes.h: they take it at the next segment, or glide a held
// sustain), and the text is written once at the release. A program without a text of its own
// shows the default envelope.
//
// Persistent as "Ctl_Env_Edit", schema 1: the Ctl_SelfDrawing record. GUI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/docob/CDocOb.h"
#include "engine/module/EnvelopeShapes.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/base/Ctl_SelfDrawing.h"
#include "panel/controls/envelope/EnvelopeEditor.h"

namespace quillon {

class Ctl_Env_Edit : public Ctl_SelfDrawing, private EnvelopeEditor::Host {
  QUILLON_DECLARE_DYNAMIC(Ctl_Env_Edit)

 public:
  static constexpr std::int32_t kNotifyShapeChanged = 7;
  static constexpr std::int32_t kPrograms = 128;
  static constexpr VisualSize kFaceSize{100, 50};

  Ctl_Env_Edit();
  explicit Ctl_Env_Edit(Module_Info* type);
  ~Ctl_Env_Edit() override;

  void Serialize(platform::CArchive& ar) override;
  // Finds the value's parameter and reads the points from it; its changes (a program change, a
  // chunk loaded) are read and published from then on.
  void ConnectParameters(bool connect) override;
  ug_base* CreateDspObject() override;
  void Describe(ModuleDescription& description) override;
  void OnMenuCommand(std::int32_t viewType, std::int32_t commandId, std::int32_t x,
                     std::int32_t y) override;
  bool OnIdle() override;

  // The value: the text of a program (-1: the current one).
  std::u16string ValueToText(std::int32_t patch) override;
  void SetFromText(std::int32_t patch, const std::u16string& text) override;
  // A non-empty value text is parsed before the watchers hear of it; the faces redraw.
  void NotifyFlag31(bool edited) override;

  void OnFaceLButtonDown(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                         std::int32_t y) override;
  void OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  void OnFaceMouseMove(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                       std::int32_t y) override;
  bool FaceTakesKeys() const override { return true; }
  void OnFaceKeyDown(CVisualOb* face, std::uint32_t key, std::uint32_t repeat,
                     std::uint32_t flags) override;
  void PaintFace(CVisualOb* face, platform::DC& dc) override;
  void BuildFaceContextMenu(CVisualOb* face, ContextMenuBuilder& builder, std::int32_t x,
                            std::int32_t y) override;
  VisualSize GetDefaultSize() override { return kFaceSize; }

  // Rebuilds the points from the value text.
  void ParseSegments();
  // The points become the value text of the current program.
  void WriteSegments() override;
  // A new node list for the DSP objects, while the module has one.
  void SendSegmentsToDsp();

  const EnvelopeEditor& Editor() const { return editor_; }
  EnvelopeShapeList& Shapes() { return *shapes_; }

 private:
  void RedrawFaces() override { CDocOb::Notify(docob_code::kRedrawFaces, 0); }
  void PublishSegments() override { SendSegmentsToDsp(); }
  void StartIdle() override { RequestIdle(); }
  void StopIdle() override { CancelIdle(); }
  std::int32_t ProgramOf(std::int32_t patch);
  // The module's text parameter holding the value, or null.
  IGuiHostParameter* ValueParameter();
  // The value changed in the patch memory (the current program's, from anywhere).
  void OnValueChanged();

  EnvelopeEditor editor_{*this};
  std::shared_ptr<EnvelopeShapeList> shapes_ = std::make_shared<EnvelopeShapeList>();
  std::array<std::u16string, kPrograms> texts_;  // without a parameter
  ParameterFollower follower_{[this] { OnValueChanged(); }};
};

}  // namespace quillon
