// Bytes as they could stand in an inter-thread queue, arriving in pieces: every complete frame
// goes to the real readers of its id. Frames for the structure (handle 7) reach the DSP patch
// manager; other handles the engine, whose parameters of every value type (handles 10 to 16)
// read patch values, controller codes, sysex texts and metadata; negative handles the
// application's readers of DSP-to-GUI messages. The first byte picks the ring size and the size
// of the pieces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/queue/QueMessages.h"
#include "engine/queue/interThreadQue.h"
#include "engine/queue/interThreadQueUser.h"
#include "tests/engine/patch/PatchRig.h"

namespace quillon::test {
namespace {

// The application's side: every reader of a message the engine sends it.
void ReadAsApplication(std::int32_t handle, std::int32_t id, my_input_stream& in) {
  if (id == kMsgMessageBox) {
    (void)ReadMessageBoxMessage(in);
  } else if (id == kMsgIdleClient) {
    (void)ReadIdleClientMessage(in);  // an address: never followed here
  } else if (id == kMsgSdk) {
    SdkMessageHead head;
    if (ReadSdkMessageHead(in, head)) {
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(head.size));
      in.Read(bytes.data(), head.size);
    }
  } else if (id == kMsgPatchValue) {
    const bool variable = (handle & 1) != 0;
    PatchValueHead entry;
    in.Read(&entry.noAutomation, 1);
    while (ReadPatchValuesEntryHead(in, variable, 4, entry)) {
      std::vector<std::uint8_t> value(static_cast<std::size_t>(entry.size));
      in.Read(value.data(), entry.size);
    }
  } else if (id == kMsgPrint) {
    std::u16string text;
    in.ReadWstring(text);
  }
}

class Receiver final : public interThreadQueUser {
 public:
  Receiver() {
    rig_.Twin<DspParameterFloat>(22, 10);
    rig_.Twin<DspParameterInt>(24, 11);
    rig_.Twin<DspParameterBool>(23, 12);
    rig_.Twin<DspParameterText>(20, 13);
    rig_.Twin<DspParameterBlob>(28, 14);
    rig_.Twin<DspParameterEnum>(21, 15);
    rig_.Twin<DspParameterFloat>(22, 16, 128, 4);  // per voice
  }
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override {
    if (handle == FakePatchStructure::kHandle) {
      rig_.manager.OnQueMessage(id, stream);
      return true;
    }
    if (handle < 0) {
      ReadAsApplication(handle, id, stream);
      return true;
    }
    return rig_.fx.engine.OnQueMessage(handle, id, stream);
  }

 private:
  PatchRig rig_;
};

}  // namespace
}  // namespace quillon::test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  if (size < 1) return 0;
  const std::uint8_t shape = data[0];
  interThreadQue queue((shape & 0x80) ? interThreadQue::kGuiToDspRingSize : 64);
  const std::size_t piece = 1 + (shape & 0x3F);
  // One engine for the whole run, as a plug-in keeps its engine across messages.
  static test::Receiver& receiver = *new test::Receiver;
  for (std::size_t at = 1; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    queue.Write(static_cast<std::int32_t>(n), data + at);
    queue.Publish();
    queue.ServiceWaitingClients();
    queue.ReadAndDispatch(receiver);
  }
  for (int i = 0; i < 4 && !queue.IsEmpty(); ++i) {
    queue.ServiceWaitingClients();
    queue.ReadAndDispatch(receiver);
  }
  return 0;
}
