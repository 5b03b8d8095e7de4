#include "modules/control/ug_default_setter.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_default_setter, u"QN Default Setter", 151, 32829,
                        ModuleFlag::onStructure);

ug_default_setter::ug_default_setter() {
  // Voice ids stop here: the defaults are the same for every voice.
  AddFlags(DspFlag::defaultSetter | DspFlag::polyStop);
  SetProcessFunction(&ug_base::SleepProcess);
}

std::int32_t ug_default_setter::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_base::SleepProcess);
  // kNotifyResendOutputs resends the changed outputs (ug_base::OnGuiNotify) once the engine runs.
  AddEvent(Events().Make(Clock(), UET_UI_NOTIFY, kNotifyResendOutputs, 0));
  return 0;
}

std::unique_ptr<ug_base> ug_default_setter::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> clone = ug_base::Clone(map);
  if (!clone) return clone;
  const auto& mine = Plugs();
  const auto& theirs = clone->Plugs();
  for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i)
    theirs[i]->CopyValueFrom(*mine[i]);
  return clone;
}

}  // namespace quillon
