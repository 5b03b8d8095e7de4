/*
 * Checks the two-way link between a generic_feature and the controls that observe it. A logging
 * control writes its name and the event for each call, so one string shows who was told, in what
 * order and how often. Either side may be destroyed first: a dying feature tells its observers,
 * and a dying control removes itself from the feature. A control may be listed more than once, and
 * removal has to cover each entry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/features/generic_feature.h"

namespace quillon {
namespace {

// Logs "<name><event>" for every call it gets; follows the last feature it attached to.
class LoggingControl : public generic_control {
 public:
  LoggingControl(std::string& log, char name) : log_(log), name_(name) {}
  // The base class does the actual listing; this override only remembers the latest feature, so
  // attaching to a second one replaces the first here.
  bool Attach(generic_feature* feature) override {
    feature_ = feature;
    return generic_control::Attach(feature);
  }
  void OnFeatureGone(generic_feature* feature) override {
    log_ += std::string{name_} + "gone ";
    // Another feature's end must not clear the pointer to the one being followed now.
    if (feature == feature_) feature_ = nullptr;
  }
  void OnValueChanged() override { log_ += std::string{name_} + "value "; }
  void OnMetadataChanged() override { log_ += std::string{name_} + "meta "; }
  generic_feature* GetFeature() const override { return feature_; }

 private:
  std::string& log_;
  char name_;
  generic_feature* feature_ = nullptr;
};

TEST(GenericFeatureTest, DestroyedFeatureTellsEachObserverGoneFirstAttachedFirst) {
  std::string log;
  LoggingControl a(log, 'a'), b(log, 'b');
  auto feature = std::make_unique<generic_feature>();
  EXPECT_TRUE(a.Attach(feature.get()));
  EXPECT_TRUE(b.Attach(feature.get()));
  feature.reset();
  EXPECT_EQ(log, "agone bgone ");
  EXPECT_EQ(a.GetFeature(), nullptr);
  EXPECT_EQ(b.GetFeature(), nullptr);
}

TEST(GenericFeatureTest, DestroyedControlLeavesTheFeatureItObserved) {
  std::string log;
  generic_feature feature;
  LoggingControl kept(log, 'k');
  kept.Attach(&feature);
  {
    LoggingControl gone(log, 'g');
    // One entry for the kept control and two for this one make 3. At the end of the block both of
    // its entries must go, leaving 1.
    gone.Attach(&feature);
    gone.Attach(&feature);  // listed twice
    EXPECT_EQ(feature.ObserverCount(), 3u);
  }
  EXPECT_EQ(feature.ObserverCount(), 1u);
  feature.UpdateObservers();  // must not reach the destroyed control (ASan)
  EXPECT_EQ(log, "kmeta kvalue ");
}

TEST(GenericFeatureTest, DetachRemovesEveryEntryOfTheControl) {
  std::string log;
  generic_feature feature;
  LoggingControl a(log, 'a');
  a.Attach(&feature);
  a.Attach(&feature);
  // A single call has to clear both entries; if one remained, the feature would still call the
  // control.
  a.Detach();
  EXPECT_FALSE(feature.HasObservers());
}

TEST(GenericFeatureTest, UpdateObserversGivesMetadataThenValueInListOrder) {
  std::string log;
  generic_feature feature;
  LoggingControl a(log, 'a'), b(log, 'b');
  a.Attach(&feature);
  b.Attach(&feature);
  // Each observer gets both of its calls before the next is served, so the log is grouped by
  // control and not by event.
  feature.UpdateObservers();
  EXPECT_EQ(log, "ameta avalue bmeta bvalue ");
}

TEST(GenericFeatureTest, NotifyOthersSkipsTheWriter) {
  std::string log;
  generic_feature feature;
  LoggingControl a(log, 'a'), b(log, 'b'), c(log, 'c');
  for (LoggingControl* control : {&a, &b, &c}) control->Attach(&feature);
  // The control that made the change already has the value, so only the other two are told, and
  // only of the value.
  feature.NotifyOthers(&b);
  EXPECT_EQ(log, "avalue cvalue ");
}

}  // namespace
}  // namespace quillon
