// Seeds of fuzz_queue_frames: runs of frames written by the message catalogue's own writers, for
// the structure, each parameter and the application.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/queue/QueMessages.h"
#include "tests/engine/queue/QueTestSupport.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace {

using namespace quillon;

// Sends the same leading head fields 0, 3 and 1 for every value; size counts bytes, not elements,
// and must match what value points to.
void PatchValue(my_output_stream& out, std::int32_t handle, PatchValueForm form, std::int32_t size,
                const void* value) {
  WritePatchValueMessage(out, handle, form, {0, 3, 1, size}, value);
}

}  // namespace

namespace quillon::test {

bool WriteQueueFramesSeeds(const std::filesystem::path& folder) {
  ByteSink dsp;
  // The fuzz target takes byte 0 as its shape, so this must precede every frame: bit 0x80 is set,
  // and 0x87 & 0x3F = 7, plus 1, gives the piece size.
  dsp.bytes.push_back(0x87);  // real ring, pieces of 8 bytes
  WriteIntMessage(dsp, 7, kMsgSetProgram, 3);
  WriteIntMessage(dsp, 7, kMsgSetChannel, 2);
  WriteHostParameterMessage(dsp, 7, 0, 0.5f);
  const float f = 0.25f;
  const std::int32_t i = 5;
  const std::uint8_t b = 1;
  const std::u16string text = u"Hello";
  const std::vector<std::uint8_t> blob{1, 2, 3, 4, 5};
  PatchValue(dsp, 10, {false, false}, 4, &f);
  PatchValue(dsp, 11, {false, false}, 4, &i);
  PatchValue(dsp, 12, {false, false}, 1, &b);
  // Text and blob lengths vary, so their form sets the second flag; five UTF-16 units give a size
  // of 10 bytes, without a terminator.
  PatchValue(dsp, 13, {false, true}, static_cast<std::int32_t>(text.size() * 2), text.data());
  PatchValue(dsp, 14, {false, true}, static_cast<std::int32_t>(blob.size()), blob.data());
  PatchValue(dsp, 16, {true, false}, 4, &f);
  WriteIntMessage(dsp, 10, kMsgControllerId, 0x02000007);
  WriteTextMessage(dsp, 11, kMsgControllerSysex, u"F0 7F F7");
  WriteTextMessage(dsp, 15, kMsgMetadata, u"a=1,b=2");
  WriteRangeMessage(dsp, 10, -1.0f, 1.0f);
  SaveSeed(folder, "to-dsp", dsp.bytes);

  ByteSink gui;
  gui.bytes.push_back(0x05);  // small ring, pieces of 6 bytes
  WriteMessageBoxMessage(gui, u"Module : text", 0x10);
  WriteRefusedValueMessageBox(gui, u"Knob", 90000, 32755);
  WriteIdleClientMessage(gui, nullptr);
  WriteSdkMessage(gui, -2, 9, blob.data(), static_cast<std::int32_t>(blob.size()));
  const std::int32_t entry = PatchValuesEntrySize(false, 4);
  // The total size is declared before any entry is written, so it must count exactly the two
  // entries that follow.
  WritePatchValuesBegin(gui, -2, kPatchValuesOverhead + 2 * entry, 0);
  WritePatchValuesEntry(gui, 0, 0, false, &f, 4);
  WritePatchValuesEntry(gui, 1, 127, false, &f, 4);
  WritePatchValuesEnd(gui);
  // The target reads odd handles as variable-size: -3 & 1 is 1 but -2 & 1 is 0, so the flag must
  // agree with the handle.
  WritePatchValuesBegin(gui, -3, kPatchValuesOverhead + PatchValuesEntrySize(true, 5), 1);
  WritePatchValuesEntry(gui, 0, 2, true, blob.data(), 5);
  WritePatchValuesEnd(gui);
  WriteTextMessage(gui, -4, kMsgPrint, u"printed");
  SaveSeed(folder, "to-gui", gui.bytes);
  return true;
}

}  // namespace quillon::test
