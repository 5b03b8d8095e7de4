// Texts a project may hold at any length, handed to a host through every getter: each lands in
// the host's buffer of exactly its interface size, cut and terminated. The buffers are heap
// blocks of that size, so a byte written past one fails under ASan.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/vst2/AudioEffectX.h"
#include "platform/vst2/Opcodes.h"

namespace quillon::vst2 {
namespace {

const std::string kLong(400, 'w');

class LongTexts final : public AudioEffectX {
 public:
  LongTexts() : AudioEffectX(nullptr, 2, 1) {}
  void processReplacing(float**, float**, std::int32_t) override {}
  void getProgramName(std::string& name) override { name = kLong; }
  void getParameterLabel(std::int32_t, std::string& label) override { label = kLong; }
  void getParameterDisplay(std::int32_t, std::string& text) override { text = kLong; }
  void getParameterName(std::int32_t, std::string& text) override { text = kLong; }
  bool getProgramNameIndexed(std::int32_t, std::int32_t, std::string& text) override {
    text = kLong;
    return true;
  }
  bool getEffectName(std::string& name) override {
    name = kLong;
    return true;
  }
  bool getVendorString(std::string& text) override {
    text = kLong;
    return true;
  }
  bool getProductString(std::string& text) override {
    text = kLong;
    return true;
  }
  bool getInputProperties(std::int32_t, PinProperties& properties) override {
    properties = {kLong, kVstPinIsActive | kVstPinIsStereo, 3, kLong};
    return true;
  }
  bool getOutputProperties(std::int32_t index, PinProperties& properties) override {
    return getInputProperties(index, properties);
  }
};

TEST(Vst2HostileTextTest, EveryGetterStaysInsideTheHostsField) {
  // The host's field sizes (parameter texts: the 32 bytes hosts give at least in practice) and
  // the bytes the system writes at most, terminating zero included.
  struct Case {
    std::int32_t opcode;
    std::size_t size;
    std::size_t written;
  };
  const Case cases[] = {
      {effGetParamLabel, 32, 32},   {effGetParamDisplay, 32, 32},       {effGetParamName, 32, 32},
      {effGetProgramName, 24, 24},  {effGetProgramNameIndexed, 24, 24}, {effGetEffectName, 32, 32},
      {effGetVendorString, 64, 32}, {effGetProductString, 64, 32},
  };
  LongTexts plugin;
  for (const Case& c : cases) {
    const auto field = std::make_unique<char[]>(c.size);
    std::memset(field.get(), '#', c.size);
    plugin.dispatcher(c.opcode, 0, 0, field.get(), 0.0f);
    EXPECT_EQ(std::string(field.get()), std::string(c.written - 1, 'w')) << c.opcode;
  }
}

TEST(Vst2HostileTextTest, PinLabelsAreCutAndTheRecordsOtherFieldsKept) {
  LongTexts plugin;
  for (const std::int32_t opcode : {effGetInputProperties, effGetOutputProperties}) {
    auto record = std::make_unique<VstPinProperties>();
    std::memset(record.get(), '#', sizeof(VstPinProperties));
    EXPECT_EQ(plugin.dispatcher(opcode, 0, 0, record.get(), 0.0f), 1);
    EXPECT_EQ(std::string(record->label), std::string(63, 'w'));
    EXPECT_EQ(std::string(record->shortLabel), std::string(7, 'w'));
    EXPECT_EQ(record->flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(record->arrangementType, 3);
    EXPECT_EQ(std::string(record->future, sizeof record->future), std::string(48, '#'));
  }
}

TEST(Vst2HostileTextTest, ProgramsOutsideTheCountAreNeverSelected) {
  LongTexts plugin;  // two programs
  for (const std::intptr_t program :
       {std::intptr_t{-1}, std::intptr_t{2}, std::intptr_t{0x7fffffff}, std::intptr_t{1} << 40,
        std::intptr_t{-1} << 40}) {
    plugin.dispatcher(effSetProgram, 0, program, nullptr, 0.0f);
    EXPECT_EQ(plugin.getProgram(), 0) << program;
  }
  plugin.dispatcher(effSetProgram, 0, 1, nullptr, 0.0f);
  EXPECT_EQ(plugin.getProgram(), 1);
}

}  // namespace
}  // namespace quillon::vst2
