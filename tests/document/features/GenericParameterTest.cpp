/*
 * Runs generic_parameter's conversions on a parameter whose datatype, list and value text are
 * plain members. One table drives both directions: value text to a normalised float and a display
 * text, and a float to a text or a newly stored value. The other tests read the two ends of an
 * enum list and log what observers hear on a grab and on destruction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "document/features/generic_parameter.h"

namespace quillon {
namespace {

class TextParameter final : public generic_parameter {
 public:
  TextParameter(std::int32_t datatype, std::u16string list, std::u16string value)
      : datatype_(datatype), list_(std::move(list)), value_(std::move(value)) {}
  std::u16string GetValueText() override { return value_; }
  void SetValueText(const std::u16string& text) override { value_ = text; }
  std::int32_t GetDatatype() override { return datatype_; }
  std::u16string GetListText() override { return list_; }

 private:
  std::int32_t datatype_;
  std::u16string list_;
  std::u16string value_;
};

class ParameterCodeLog final : public Notifiable {
 public:
  // Writes every call as "code:data " so that one string compare checks codes, payloads and order
  // together. On kDestroyed it detaches itself, because the log outlives the parameter it
  // observes.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override {
    log += std::to_string(code) + ":" + std::to_string(data) + " ";
    if (code == Notifier::kDestroyed) source->Detach(this);
  }
  std::string log;
};

constexpr std::int32_t kEnum = 0, kDouble = 3, kBool = 4, kInt = 8;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Case {
  const char* what;
  std::int32_t datatype;
  std::u16string list;
  std::u16string value;
  float x;
  // For an enum this is the entry's position over the count less one: 20 in Lo=10,Mid=20,Hi=30 is
  // position 1 of 0..2, so 0.5. A single entry or an unlisted value gives 0.
  float normalized;         // GetNormalized of `value`
  std::u16string display;   // GetDisplayText of `value`
  // An enum stores the value of the entry picked, not its index: 1.0 on the Lo=10 list stores 30.
  // A bool turns true above 0.5, not at it, and the double and int rows keep their old text.
  std::u16string afterSet;  // the value text after SetNormalized (x)
  std::u16string textAtX;   // NormalizedToText (x)
};

TEST(GenericParameterTest, NormalisesByDatatype) {
  const std::u16string abc = u"A,B,C";
  const std::vector<Case> cases = {
      {"enum of three at 0", kEnum, abc, u"0", 0.0f, 0.0f, u"A", u"0", u"A"},
      {"enum of three at 0.5", kEnum, abc, u"0", 0.5f, 0.0f, u"A", u"1", u"B"},
      {"enum of three at 1", kEnum, abc, u"1", 1.0f, 0.5f, u"B", u"2", u"C"},
      {"enum values are not indexes", kEnum, u"Lo=10,Mid=20,Hi=30", u"20", 1.0f, 0.5f, u"Mid",
       u"30", u"Hi"},
      {"enum of one entry", kEnum, u"Only=5", u"5", 1.0f, 0.0f, u"Only", u"5", u"Only"},
      {"enum value not listed", kEnum, abc, u"7", 0.0f, 0.0f, u"", u"0", u"A"},
      {"enum above 1 takes the last entry", kEnum, abc, u"0", 1.7f, 0.0f, u"A", u"2", u"C"},
      {"enum below 0 takes the first entry", kEnum, abc, u"2", -0.4f, 1.0f, u"C", u"0", u"A"},
      {"enum NaN takes the first entry", kEnum, abc, u"2", kNaN, 1.0f, u"C", u"0", u"A"},
      {"enum range form", kEnum, u"range 0,4", u"3", 0.5f, 0.75f, u"3", u"2", u"2"},
      {"double reads volts / 10", kDouble, u"", u"5", 0.9f, 0.5f, u"5", u"5", u"5"},
      {"bool true", kBool, u"", u"1", 0.5f, 1.0f, u"true", u"0", u"false"},
      {"bool false", kBool, u"", u"0", 0.51f, 0.0f, u"false", u"1", u"true"},
      {"other datatypes keep their text", kInt, u"", u"7", 0.3f, 0.0f, u"7", u"7", u"7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextParameter p(c.datatype, c.list, c.value);
    // The reads come before SetNormalized, which may replace the text they are computed from.
    EXPECT_FLOAT_EQ(p.GetNormalized(), c.normalized);
    EXPECT_EQ(p.GetDisplayText(), c.display);
    EXPECT_EQ(p.NormalizedToText(c.x), c.textAtX);
    p.SetNormalized(c.x);
    EXPECT_EQ(p.GetValueText(), c.afterSet);
  }
}

TEST(GenericParameterTest, EnumFirstAndLastValuesComeFromTheList) {
  TextParameter p(kEnum, u"Lo=10,Mid=20,Hi=30", u"20");
  EXPECT_EQ(p.GetEnumFirstValue(), 10);
  EXPECT_EQ(p.GetEnumLastValue(), 30);
}

TEST(GenericParameterTest, GrabAndDestructionNotifyObservers) {
  ParameterCodeLog log;
  {
    TextParameter p(kBool, u"", u"0");
    p.Attach(&log);
    p.SendGrabStart();
    p.SendGrabEnd();
  }
  // The grab code carries 1 at the start and 0 at the end. The last entry comes from p's
  // destructor at the end of the inner block.
  EXPECT_EQ(log.log, "31:1 31:0 8:0 ");
}

}  // namespace
}  // namespace quillon
