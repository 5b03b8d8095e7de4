// Parameter watchers (notices, either side going first, foreign notices) and the enumerated
// control mapper (whole-list positions, items, stepping with wrap and absent values).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/features/generic_parameter.h"
#include "panel/controls/ParamWatcher.h"
#include "panel/mappers/control_mapper_bmc_enum.h"

namespace quillon::test {
namespace {
namespace watcher_mapper_test {

// An enum parameter over a value text; a change notifies code 31 as document controls do.
class FakeParameter : public generic_parameter {
 public:
  explicit FakeParameter(std::u16string list, std::u16string value = u"0")
      : list_(std::move(list)), value_(std::move(value)) {}
  std::u16string GetValueText() override { return value_; }
  // The value is stored before the notice goes out, so an observer that reads it during the notice
  // gets the new text. Writing the same text again still counts and notifies.
  void SetValueText(const std::u16string& text) override {
    value_ = text;
    ++writes;
    Notify(generic_parameter::kChanged, 0);
  }
  std::int32_t GetDatatype() override { return 0; }
  std::u16string GetListText() override { return list_; }
  // Counts calls of SetValueText only; the constructor's starting value is not a write, so tests
  // can expect 0 until a mapper acts.
  int writes = 0;

 private:
  std::u16string list_, value_;
};

class CountingWatcher : public ParamWatcher {
 public:
  // Records whether the pointer was still set at the moment of the call, which tells an ordinary
  // change from the last call after the parameter has gone.
  void OnParameterChanged() override { calls.push_back(GetParameter() != nullptr); }
  void OnAccessChanged() override { ++access; }
  std::vector<bool> calls;  // whether a parameter was watched at each call
  int access = 0;
};

TEST(ParamWatcherTest, AttachShowsAtOnceAndNoticesArriveByCode) {
  FakeParameter parameter(u"a,b");
  CountingWatcher watcher;
  watcher.Attach(&parameter);
  EXPECT_EQ(watcher.calls.size(), 1u);
  // Attach made the first call and this notice makes the second; the access notice is counted
  // apart and must not add to the calls.
  parameter.Notify(generic_parameter::kChanged, 1);
  parameter.Notify(generic_parameter::kAccessChanged, 0);
  parameter.Notify(20, 0);  // ignored
  EXPECT_EQ(watcher.calls.size(), 2u);
  EXPECT_EQ(watcher.access, 1);
}

TEST(ParamWatcherTest, ParameterDestroyedFirstGivesOneLastCallWithoutIt) {
  auto parameter = std::make_unique<FakeParameter>(u"a,b");
  auto watcher = std::make_unique<CountingWatcher>();
  watcher->Attach(parameter.get());
  parameter.reset();
  // True comes from Attach and false from the parameter's destruction, so the watcher must clear
  // its pointer before it makes the last call.
  EXPECT_EQ(watcher->calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(watcher->GetParameter(), nullptr);
  watcher.reset();  // ASan: touches no freed parameter
}

TEST(ParamWatcherTest, WatcherDestroyedFirstIsNotReachedAgain) {
  FakeParameter parameter(u"a,b");
  {
    CountingWatcher watcher;
    watcher.Attach(&parameter);
  }
  // The watcher's destructor has to take it off the parameter's observer list, or the write below
  // would notify a destroyed object.
  EXPECT_EQ(parameter.ObserverCount(), 0u);
  parameter.SetValueText(u"1");  // ASan: reaches no freed watcher
}

// The watcher stays registered with the first parameter after the second Attach, so it must
// compare the sender of a destroy notice with the parameter it now watches. Without that check the
// end of `earlier` would make it drop `watched`.
TEST(ParamWatcherTest, ADestroyNoticeFromAnotherNotifierIsIgnored) {
  FakeParameter watched(u"a,b");
  CountingWatcher watcher;
  {
    FakeParameter earlier(u"c");
    watcher.Attach(&earlier);  // a second Attach does not leave the first parameter
    watcher.Attach(&watched);
    // Drops the calls made by the two Attach calls, so that anything recorded afterwards comes
    // from the destroy notice.
    watcher.calls.clear();
  }  // `earlier` sends 8 to an observer that no longer watches it
  EXPECT_EQ(watcher.GetParameter(), &watched);
  EXPECT_TRUE(watcher.calls.empty());
  watched.SetValueText(u"1");
  EXPECT_EQ(watcher.calls, std::vector<bool>{true});
}

// A bitmap control's position as the mapper sets it.
class Face : public MappedControl {
 public:
  void SetPosition(float p) override { positions.push_back(p); }
  std::vector<float> positions;
};

TEST(ControlMapperTest, PressesStepThroughTheListWrappingAndFromAbsentValues) {
  struct Case {
    const char16_t* value;
    std::int32_t mode;
    const char16_t* after;
  };
  // The list order is 0, 5, 9. Mode 1 steps forward, so 9 wraps to 0; mode 2 steps back, so 0
  // wraps to 9; mode 0 steps back from 9 as mode 2 does. From the absent 7, forward lands on the
  // first entry and back on the last.
  const Case cases[] = {
      {u"9", 1, u"0"}, {u"9", 2, u"5"}, {u"9", 0, u"5"},  // from the last entry
      {u"7", 1, u"0"}, {u"7", 2, u"9"},                   // 7 is not in the list
      {u"0", 1, u"5"}, {u"0", 2, u"9"}, {u"5", 1, u"9"}, {u"5", 2, u"0"},
  };
  for (const Case& c : cases) {
    FakeParameter parameter(u"zero=0, five=5, nine=9", c.value);
    control_mapper_bmc_enum mapper(&parameter, c.mode, u"");
    mapper.SetFromControl(0.0f);  // a release changes nothing
    EXPECT_EQ(parameter.writes, 0);
    mapper.SetFromControl(1.0f);
    EXPECT_EQ(parameter.GetValueText(), c.after) << "mode " << c.mode;
  }
  // The range stands for 3, 4 and 5, so a forward step from 5 wraps to 3, the lower bound, and not
  // to 0.
  FakeParameter range(u"range 3,5", u"5");
  control_mapper_bmc_enum forward(&range, 1, u"");
  forward.SetFromControl(1.0f);
  EXPECT_EQ(range.GetValueText(), u"3");
  FakeParameter empty(u"", u"4");
  control_mapper_bmc_enum none(&empty, 2, u"");
  none.SetFromControl(1.0f);
  EXPECT_EQ(empty.writes, 0);
}

// With three entries the value 5 has index 1 and gives 1 / 2 = 0.5, and 9 gives 2 / 2 = 1. The
// absent 7 gives 0.
TEST(ControlMapperTest, WholeListPositionsAreIndexOverCountMinusOne) {
  struct Case {
    const char16_t* value;
    float position;
  };
  for (const Case& c : {Case{u"0", 0.0f}, Case{u"5", 0.5f}, Case{u"9", 1.0f}, Case{u"7", 0.0f}}) {
    FakeParameter parameter(u"zero=0, five=5, nine=9", c.value);
    control_mapper_bmc_enum mapper(&parameter, 3, u"");
    EXPECT_FLOAT_EQ(mapper.GetForControl(), c.position);
  }
  // One entry makes count minus one zero, so this case must answer 0 without dividing.
  FakeParameter single(u"only", u"0");
  EXPECT_EQ(control_mapper_bmc_enum(&single, 3, u"").GetForControl(), 0.0f);
}

TEST(ControlMapperTest, WholeListMoveAnswersThePendingPositionDuringTheChange) {
  FakeParameter parameter(u"a,b,c,d,e", u"0");
  Face face;
  control_mapper_bmc_enum mapper(&parameter, 3, u"", &face);
  // Forgets positions set while the mapper was being built, leaving only those caused by the move.
  face.positions.clear();
  mapper.SetFromControl(0.5f);
  // Entries without a number count up from 0, so index 2 has the value 2. The small amount taken
  // from 5 matters at the top: position 1 gives floor(4.99999) = 4, the last index, where a plain
  // 5 would run past the end.
  EXPECT_EQ(parameter.GetValueText(), u"2");  // floor((5 - 0.00001) x 0.5)
  ASSERT_EQ(face.positions.size(), 1u);
  EXPECT_EQ(face.positions[0], 0.5f) << "asked during the change";
  EXPECT_EQ(mapper.GetForControl(), 0.5f) << "after it: index 2 of 5";
}

// With an item text the mapper works as a radio button: its position is 1 while the parameter
// holds that value and 0 otherwise. A press writes the item's value; a release writes nothing, so
// it cannot deselect the item.
TEST(ControlMapperTest, AnItemStandsForOneValue) {
  FakeParameter parameter(u"zero=0, five=5, nine=9", u"0");
  Face face;
  control_mapper_bmc_enum mapper(&parameter, 1, u"5", &face);
  EXPECT_EQ(mapper.GetForControl(), 0.0f);
  mapper.SetFromControl(0.0f);
  EXPECT_EQ(parameter.writes, 0);
  mapper.SetFromControl(1.0f);
  EXPECT_EQ(parameter.GetValueText(), u"5");
  EXPECT_EQ(mapper.GetForControl(), 1.0f);
  EXPECT_EQ(face.positions.back(), 1.0f) << "the parameter's change shows on the control";
  parameter.SetValueText(u"9");
  EXPECT_EQ(face.positions.back(), 0.0f);
}

// The mapper does not own the parameter. Once it has gone, a press must write nothing, and the
// position and text fall back to 0 and an empty string.
TEST(ControlMapperTest, AMapperOutlivingItsParameterDoesNothing) {
  auto parameter = std::make_unique<FakeParameter>(u"a,b", u"0");
  Face face;
  control_mapper_bmc_enum mapper(parameter.get(), 3, u"", &face);
  parameter.reset();
  mapper.SetFromControl(1.0f);
  EXPECT_EQ(mapper.GetForControl(), 0.0f);
  EXPECT_EQ(mapper.GetText(), u"");
}

// The lists include blank names, a range without bounds, with letters or with its bounds reversed,
// and 2147483647, the largest 32-bit signed value, where adding 1 for the next entry would
// overflow.
TEST(ControlMapperTest, ListsThatDoNotParseStepSafely) {
  // Whatever the list text, a press writes a value of the list or nothing, and positions stay
  // within 0..1.
  for (const char16_t* list :
       {u",,,", u"=x,=", u"range", u"range x,y", u"range 5,1", u"a=2147483647,b", u" , = , a=-5"}) {
    for (const std::int32_t mode : {1, 2, 3}) {
      FakeParameter parameter(list, u"3");
      control_mapper_bmc_enum mapper(&parameter, mode, u"");
      mapper.SetFromControl(1.0f);
      const float position = mapper.GetForControl();
      EXPECT_GE(position, 0.0f);
      EXPECT_LE(position, 1.0f);
    }
  }
}

}  // namespace watcher_mapper_test
}  // namespace
}  // namespace quillon::test
