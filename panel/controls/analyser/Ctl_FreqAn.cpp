/*
 * Shows a module's spectra on a panel face. The link handed out in Describe is the one PaintFace
 * reads, so new data needs no copying, only a redraw. The sample rate comes from the engine when
 * parameters are connected and later from messages; it scales the linear axis.
 */
#include "panel/controls/analyser/Ctl_FreqAn.h"

#include "document/docob/IDocument.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/module/ModuleDescription.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueMessages.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_FreqAn, Ctl_SelfDrawing, 1)

Ctl_FreqAn::Ctl_FreqAn() : Ctl_FreqAn(nullptr) {}

Ctl_FreqAn::Ctl_FreqAn(Module_Info* type) : Ctl_SelfDrawing(type, FaceWindow::windowless) {
  SetDatatype(kDtEnum);
}

void Ctl_FreqAn::ConnectParameters(bool connect) {
  CDocOb::ConnectParameters(connect);
  IDocument* document = GetDocument();
  IQnAudioMaster* engine = document ? document->GetEngine() : nullptr;
  // Without a document or engine the last known rate stays; at first that is 0, which draws no
  // linear frequency grid.
  if (engine) sampleRate_ = static_cast<std::int32_t>(engine->SampleRate());
}

void Ctl_FreqAn::Describe(ModuleDescription& description) { description.link = link_; }

void Ctl_FreqAn::OnQueMessage(std::int32_t id, my_input_stream& stream) {
  if (id != kMsgSampleRate) return Ctl_SelfDrawing::OnQueMessage(id, stream);
  std::int32_t rate = 0;
  stream >> rate;
  // A repeated report of the same rate causes no redraw.
  if (rate == sampleRate_) return;
  sampleRate_ = rate;
  Refresh();
}

void Ctl_FreqAn::OnPropertyChanged(IPlug& plug) {
  Ctl_SelfDrawing::OnPropertyChanged(plug);
  if (plug.GetName() == u"Freq Scale") Refresh();
}

void Ctl_FreqAn::BuildPanelView(CVisualOb* panel) {
  panel->SetFlags(owner_drawn::kKeepSize, true);
  CreateOwnerDrawnView(panel);
}

spectrum_display::Axis Ctl_FreqAn::Axis() const {
  IPlug* scale = FindPlugByName(u"Freq Scale");
  // A missing plug also gives the linear axis.
  return scale && scale->GetValueText() != u"0" ? spectrum_display::Axis::logarithmic
                                                : spectrum_display::Axis::linear;
}

void Ctl_FreqAn::PaintFace(CVisualOb* face, platform::DC& dc) {
  const platform::RECT r = face->GetClientRect();
  // Both spectra are passed on; Paint reads just the one that belongs to the axis.
  spectrum_display::Paint(dc, r.right - r.left, r.bottom - r.top, face->GetSkin(), Axis(),
                          {link_->Linear(), link_->Bands(), sampleRate_});
}

}  // namespace quillon
