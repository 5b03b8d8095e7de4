// Typed features, their controls and the adapters between them: write semantics (equal, quiet,
// silent, NaN), typed attachment and the null features, converters that free themselves with
// their last observer, splitters that keep targets in step, and FindFeatureByName.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "document/features/in_gui_converter.h"
#include "document/features/in_gui_splitter.h"
#include "engine/module/MpBlob.h"

namespace quillon::test {
namespace {
namespace typed_feature_test {

// Counts the value and metadata calls it gets, and can write while notified.
template <class T, class M = MetaData_none>
class Recorder : public control_std<T, M> {
 public:
  // Reads the value back through the control during the call, so seen holds what an observer can
  // read at that moment rather than some later value.
  void OnValueChanged() override {
    ++values;
    seen.push_back(this->GetValue());
  }
  void OnMetadataChanged() override { ++metadata; }
  int values = 0;
  int metadata = 0;
  std::vector<T> seen;
};

// Records the owner calls of its add-ins.
class RecordingOwner : public has_features {
 public:
  void OnControlValueChanged(generic_control*) override { ++controlValues; }
  void OnControlMetadataChanged(generic_control*) override { ++controlMetadata; }
  void OnFeatureChanged(generic_feature*) override { ++featureChanges; }
  int controlValues = 0, controlMetadata = 0, featureChanges = 0;
};

using FloatVar = variable<float, MetaData_none>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(TypedFeatureTest, WritesStoreOnlyDifferingValuesAndTellAllButTheWriter) {
  RecordingOwner owner;
  variable_addin<float, MetaData_none> feature(&owner);
  Recorder<float> a, b;
  // Attach calls both handlers once, so the counts below start from 1 and not from 0.
  ASSERT_TRUE(a.Attach(&feature));
  ASSERT_TRUE(b.Attach(&feature));
  EXPECT_EQ(a.values, 1) << "Attach reads the value at once";
  EXPECT_EQ(a.metadata, 1);

  a.SetValue(2.0f);  // written by a: b hears, a does not, the owner's hook runs
  EXPECT_EQ(a.values, 1);
  EXPECT_EQ(b.values, 2);
  EXPECT_EQ(owner.featureChanges, 1);

  feature.SetValue(2.0f, nullptr);  // equal: nobody
  EXPECT_EQ(b.values, 2);
  EXPECT_EQ(owner.featureChanges, 1);

  feature.SetValueQuiet(3.0f);  // everyone, no hook
  EXPECT_EQ(a.values, 2);
  EXPECT_EQ(b.values, 3);
  EXPECT_EQ(owner.featureChanges, 1);

  feature.SetValueSilently(4.0f);  // stored, nobody told; the same value later changes nothing
  feature.SetValue(4.0f, nullptr);
  EXPECT_EQ(feature.GetValue(), 4.0f);
  EXPECT_EQ(b.values, 3);
  EXPECT_EQ(owner.featureChanges, 1);

  // NaN compares unequal even to itself, so the check that stopped the repeated 4.0 lets both
  // writes through: b goes from 3 to 5 and the owner's hook from 1 to 3.
  feature.SetValue(kNaN, nullptr);  // a NaN always differs
  feature.SetValue(kNaN, nullptr);
  EXPECT_EQ(b.values, 5);
  EXPECT_EQ(owner.featureChanges, 3);
}

TEST(TypedFeatureTest, ValuesCompareByContent) {
  variable<std::u16string, MetaData_none> text;
  variable<MpBlob, MetaData_none> blob;
  Recorder<std::u16string> t;
  Recorder<MpBlob> b;
  t.Attach(&text);
  b.Attach(&blob);
  std::u16string word = u"ab";
  text.SetValue(word, nullptr);
  // Builds the same characters in a separate string, so a comparison by address would wrongly
  // count a change. The 2 expected below is one call from Attach and one from the first write.
  text.SetValue(std::u16string(u"a") + u"b", nullptr);
  EXPECT_EQ(t.values, 2);
  const std::uint8_t one[] = {1, 2, 3}, other[] = {1, 2, 4};
  blob.SetValue(MpBlob(one, 3), nullptr);
  blob.SetValue(MpBlob(one, 3), nullptr);    // same bytes
  blob.SetValue(MpBlob(one, 2), nullptr);    // shorter
  blob.SetValue(MpBlob(other, 2), nullptr);  // same size and bytes as before
  blob.SetValue(MpBlob(other, 3), nullptr);  // last byte differs
  // One call from Attach plus three real changes: {1,2,3}, {1,2} and {1,2,4}. The two writes that
  // repeat the stored size and bytes add nothing, even though the second of them comes from
  // another array.
  EXPECT_EQ(b.values, 4);
}

TEST(TypedFeatureTest, DoubleAttachIsToldTwiceAndOneRemoveClearsBoth) {
  FloatVar feature;
  Recorder<float> a;
  a.Attach(&feature);
  // The observer list does not fold duplicates. After this a is listed twice and hears one write
  // twice, while a single RemoveObserver takes out both entries.
  a.Attach(&feature);
  a.values = 0;
  feature.SetValue(1.0f, nullptr);
  EXPECT_EQ(a.values, 2);
  feature.RemoveObserver(&a);
  EXPECT_FALSE(feature.HasObservers());
  feature.SetValue(2.0f, nullptr);
  EXPECT_EQ(a.values, 2);
}

TEST(TypedFeatureTest, AControlOfAnotherTypeFollowsItsNullFeature) {
  FloatVar plain;
  plain.SetValue(5.0f, nullptr);
  // A control attaches only where value type and metadata type both match. After a refused Attach
  // it reads the null feature instead, here with value 0 and range 0..10, so GetValue and
  // GetMetaData still have something to answer from.
  Recorder<float, MetaData_ranged<float>> ranged;
  EXPECT_FALSE(ranged.Attach(&plain));
  EXPECT_FALSE(ranged.IsConnected());
  EXPECT_EQ(ranged.values, 0) << "no notification on a failed Attach";
  EXPECT_EQ(ranged.GetValue(), 0.0f);
  EXPECT_EQ(ranged.GetMetaData().Maximum(), 10.0f);
  ranged.SetValue(7.0f);  // lost
  EXPECT_EQ(ranged.GetValue(), 0.0f);
  EXPECT_EQ(plain.GetValue(), 5.0f);
  EXPECT_FALSE(plain.HasObservers());

  Recorder<std::int32_t> integer;
  EXPECT_FALSE(integer.Attach(&plain)) << "same metadata, other value type";
}

TEST(TypedFeatureTest, ChangedMetadataUpdatesObservers) {
  variable<std::int16_t, MetaData_enum> feature;
  Recorder<std::int16_t, MetaData_enum> a;
  a.Attach(&feature);
  feature.EditMetaData([](MetaData_enum& m) { return m.SetEnumList(u"a,b"); });
  // Setting an equal list tells nobody: the metadata count of 2 is one call from Attach and one
  // from the first edit.
  feature.EditMetaData([](MetaData_enum& m) { return m.SetEnumList(u"a,b"); });  // equal
  EXPECT_EQ(a.metadata, 2);
  // The value was not written here, yet the count rises from 1 to 2, because a metadata change
  // also calls OnValueChanged. A handler must therefore not take that call as proof of a new
  // value.
  EXPECT_EQ(a.values, 2);
  EXPECT_EQ(a.GetMetaData().GetEnumList(), u"a,b");
}

TEST(TypedFeatureTest, AddinsTellTheirOwner) {
  RecordingOwner owner;
  FloatVar feature;
  // The add-in passes its own notifications on to the owner, so the one metadata call and one
  // value call that Attach makes arrive there as well.
  control_addin<float, MetaData_none> control(&owner);
  control.Attach(&feature);
  EXPECT_EQ(owner.controlMetadata, 1);
  EXPECT_EQ(owner.controlValues, 1);
  feature.SetValue(1.0f, nullptr);
  EXPECT_EQ(owner.controlValues, 2);
}

TEST(TypedFeatureTest, ConverterFreesItselfWithItsLastObserverOnly) {
  variable<float, MetaData_ranged<float>> document;
  // A converter has two sides: GetControl() follows the document feature, and the converter itself
  // is the feature that input controls attach to. It is created with new and has no delete here,
  // since it frees itself when its last observer is removed.
  auto* converter = new in_gui_converter<float, MetaData_ranged<float>>;
  ASSERT_TRUE(converter->GetControl()->Attach(&document));
  Recorder<float> a, b;
  ASSERT_TRUE(a.Attach(converter));
  ASSERT_TRUE(b.Attach(converter));

  document.SetValue(3.0f, nullptr);  // upstream reaches both
  EXPECT_EQ(a.GetValue(), 3.0f);
  EXPECT_EQ(b.seen.back(), 3.0f);
  a.SetValue(4.0f);  // downstream reaches upstream and the other observer
  EXPECT_EQ(document.GetValue(), 4.0f);
  EXPECT_EQ(b.seen.back(), 4.0f);

  a.Detach();                     // alone, tells the converter nothing
  converter->RemoveObserver(&a);  // b still holds it
  // Whether the converter still lives is read from document, which lists its control for as long
  // as it exists. The converter pointer must not be used after the last RemoveObserver.
  EXPECT_TRUE(document.HasObservers());
  converter->RemoveObserver(&b);  // freed (ASan would see a leak or a reuse)
  EXPECT_FALSE(document.HasObservers()) << "its control left the document feature";
  EXPECT_FALSE(b.IsConnected()) << "a control taken off a list stops following it";
}

TEST(TypedFeatureTest, DestroyedInputFreesTheConverterItFollowed) {
  variable<bool, MetaData_none> document;
  auto* converter = new in_gui_converter<bool, MetaData_none>;
  converter->GetControl()->Attach(&document);
  {
    // The block's end destroys the converter's one observer. That takes it off the list, the
    // converter frees itself, and its control leaves document in turn.
    Recorder<bool> only;
    only.Attach(converter);
  }
  EXPECT_FALSE(document.HasObservers());
}

TEST(TypedFeatureTest, SplitterKeepsTargetsAndDocumentControlsInStep) {
  // The splitter is a feature to the document controls and an observer of its targets. A write on
  // either side is stored in the splitter and passed to the others, so targets and document
  // controls hold one value.
  in_gui_splitter<float, MetaData_ranged<float>> splitter;
  FloatVar a, b;
  Recorder<float, MetaData_ranged<float>> documentControl;
  documentControl.Attach(&splitter);
  ASSERT_TRUE(splitter.AddTarget(&a));
  ASSERT_TRUE(splitter.AddTarget(&b));
  // Drops the calls made while attaching and adding targets, so that the next check shows a single
  // call for 5.0 even with two targets being followed.
  documentControl.values = 0;

  a.SetValue(5.0f, nullptr);
  EXPECT_EQ(b.GetValue(), 5.0f);
  EXPECT_EQ(splitter.GetValue(), 5.0f);
  EXPECT_EQ(documentControl.values, 1);

  documentControl.SetValue(7.0f);
  EXPECT_EQ(a.GetValue(), 7.0f);
  EXPECT_EQ(b.GetValue(), 7.0f);

  FloatVar c(3.0f);  // the most recently added target's value wins
  splitter.SetValue(9.0f, nullptr);
  // AddTarget takes the new target's value instead of writing its own to it: the 9.0 is replaced
  // by 3.0, which then goes to a and b. To keep the splitter's value, write it again after adding
  // the target.
  ASSERT_TRUE(splitter.AddTarget(&c));
  EXPECT_EQ(splitter.GetValue(), 3.0f);
  EXPECT_EQ(a.GetValue(), 3.0f);
  EXPECT_EQ(b.GetValue(), 3.0f);

  variable<bool, MetaData_none> wrongType;
  // A target must have the splitter's value type, but not its metadata: the FloatVars above carry
  // none and were accepted.
  EXPECT_FALSE(splitter.AddTarget(&wrongType));
}

TEST(TypedFeatureTest, NaNThroughConvertersAndASplitterComesToAnEnd) {
  // Two converters on one splitter: without NaN == NaN in the adapters each would write the
  // other back for ever (a stack overflow).
  in_gui_splitter<float, MetaData_ranged<float>> splitter;
  auto* left = new in_gui_converter<float, MetaData_ranged<float>>;
  auto* right = new in_gui_converter<float, MetaData_ranged<float>>;
  left->GetControl()->Attach(&splitter);
  right->GetControl()->Attach(&splitter);
  FloatVar target;
  splitter.AddTarget(&target);
  Recorder<float> l, r;
  l.Attach(left);
  r.Attach(right);

  // The write runs from l through left into the splitter, then out to target and through right to
  // r. An adapter that already holds NaN has to treat another NaN as equal, unlike a plain
  // variable, or the write would travel back and forth without end.
  l.SetValue(kNaN);
  EXPECT_TRUE(std::isnan(splitter.GetValue()));
  EXPECT_TRUE(std::isnan(target.GetValue()));
  EXPECT_TRUE(std::isnan(r.GetValue()));
  // The target already holds NaN, but a variable counts NaN over NaN as a change and notifies
  // again, so the splitter has to stop it this time.
  target.SetValue(kNaN, nullptr);  // from the target side too
  EXPECT_TRUE(std::isnan(l.GetValue()));
}

class ThreeFeatures : public has_features {
 public:
  bool DescribeFeature(std::int32_t index, FeatureDescription& out) override {
    // Value appears twice so that the lookup can be seen to stop at the first match. Indexes
    // outside 0..2 answer false, which ends a search that counts upwards.
    static const char16_t* const kNames[] = {u"Value", u"Title", u"Value"};
    if (index < 0 || index > 2) return false;
    out.Set(kNames[index], &features[index], 6, u"", 0, 0);
    return true;
  }
  FloatVar features[3];
};

TEST(TypedFeatureTest, FindFeatureByNameAnswersTheFirstExactMatch) {
  ThreeFeatures object;
  EXPECT_EQ(object.FindFeatureByName(u"Value"), &object.features[0]);
  EXPECT_EQ(object.FindFeatureByName(u"Title"), &object.features[1]);
  EXPECT_EQ(object.FindFeatureByName(u"value"), nullptr);
  EXPECT_EQ(object.FindFeatureByName(u"Missing"), nullptr);
}

TEST(TypedFeatureTest, ObserverDestroyedByAnotherObserverMidNotificationIsSkipped) {
  FloatVar feature;
  auto* victim = new Recorder<float>;
  struct Killer : Recorder<float> {
    Recorder<float>** victim = nullptr;
    void OnValueChanged() override {
      // Stays null until the test arms it, because Attach already calls this handler once.
      if (!victim) return;
      delete *victim;
      *victim = nullptr;
    }
  } killer;
  // The killer attaches before the recorder it deletes and is armed only after its own Attach.
  // Armed earlier, it would delete the recorder during that first call and the test would then
  // attach a freed object.
  killer.Attach(&feature);
  killer.victim = &victim;
  victim->Attach(&feature);
  feature.SetValue(1.0f, nullptr);  // ASan: the freed observer is not called
  EXPECT_EQ(victim, nullptr);
  // The deleted recorder has also left the list, so just the killer remains.
  EXPECT_EQ(feature.ObserverCount(), 1u);
}

// Every (T, M) that has a converter and a splitter: values pass unchanged both ways, whatever
// the metadata says, and new metadata holds its defaults.
template <class T, class M>
void CheckConverterAndSplitter(const T& value, const T& other) {
  variable<T, M> document;
  auto* converter = new in_gui_converter<T, M>;
  // ASSERT_TRUE returns from this helper alone, so after a failure the caller still goes on to the
  // next type.
  ASSERT_TRUE(converter->GetControl()->Attach(&document));
  // The input control has no metadata while the document side has M; bridging the two is the
  // converter's task. It is declared after document, so it is destroyed first and the converter
  // goes while document still exists.
  Recorder<T> input;
  ASSERT_TRUE(input.Attach(converter));
  input.SetValue(value);
  EXPECT_TRUE(document.GetValue() == value);
  document.SetValue(other, nullptr);
  EXPECT_TRUE(input.GetValue() == other);

  in_gui_splitter<T, M> splitter;
  // Here the sides are swapped: the splitter carries M itself and its targets carry no metadata.
  variable<T, MetaData_none> target;
  ASSERT_TRUE(splitter.AddTarget(&target));
  Recorder<T, M> documentControl;
  ASSERT_TRUE(documentControl.Attach(&splitter));
  documentControl.SetValue(value);
  EXPECT_TRUE(target.GetValue() == value);
  target.SetValue(other, nullptr);
  EXPECT_TRUE(documentControl.GetValue() == other);
}

// The comma between the template arguments would split an EXPECT_EQ into too many macro arguments.
// This function hides it; the checks further down use an extra pair of parentheses instead.
variable_dummy<float, MetaData_ranged<float>>& RangedNull() {
  return NullFeature<float, MetaData_ranged<float>>();
}

TEST(TypedFeatureTest, EveryAdapterInstancePassesValuesUnchanged) {
  CheckConverterAndSplitter<std::int16_t, MetaData_enum>(3, -2);
  CheckConverterAndSplitter<std::int32_t, MetaData_none>(70000, -1);
  CheckConverterAndSplitter<float, MetaData_ranged<float>>(12.5f, -3.0f);  // outside 0..10 too
  CheckConverterAndSplitter<bool, MetaData_none>(true, false);
  // Upper case and the blanks at both ends have to survive, so an adapter may not trim or
  // normalise file names.
  CheckConverterAndSplitter<std::u16string, MetaData_filename>(u"a.wav", u" B.WAV ");

  EXPECT_EQ(RangedNull().GetMetaData().Minimum(), 0.0f);
  EXPECT_EQ(RangedNull().GetMetaData().Maximum(), 10.0f);
  EXPECT_EQ((NullFeature<std::int16_t, MetaData_enum>().GetMetaData().GetEnumList()), u"");
  EXPECT_EQ((NullFeature<std::u16string, MetaData_filename>().GetMetaData().GetFileExtension()),
            u"");
  EXPECT_EQ((NullFeature<MpBlob, MetaData_none>().GetValue().GetSize()), 0);
  EXPECT_EQ((NullFeature<double, MetaData_none>().GetValue()), 0.0);
}

TEST(TypedFeatureTest, MetadataOfEachKindReachesTheObservers) {
  variable<std::u16string, MetaData_filename> file;
  Recorder<std::u16string, MetaData_filename> fileControl;
  fileControl.Attach(&file);
  file.EditMetaData([](MetaData_filename& m) { return m.SetFileExtension(u"wav"); });
  EXPECT_EQ(fileControl.GetMetaData().GetFileExtension(), u"wav");
  EXPECT_EQ(fileControl.metadata, 2);

  variable<float, MetaData_ranged<float>> ranged;
  Recorder<float, MetaData_ranged<float>> rangedControl;
  rangedControl.Attach(&ranged);
  // Both bounds change inside one edit and observers hear once: the count of 2 below is Attach
  // plus this edit. Two separate edits would let them see a range with only its minimum changed.
  ranged.EditMetaData([](MetaData_ranged<float>& m) {
    m.SetMinimum(-5.0f);
    m.SetMaximum(5.0f);
    return true;
  });
  EXPECT_EQ(rangedControl.GetMetaData().Minimum(), -5.0f);
  EXPECT_EQ(rangedControl.metadata, 2);

  // Awkward lists: no entries, entries without names or values, a range with missing or
  // non-numeric bounds, and a number too large for 32 bits.
  for (const char16_t* list :
       {u"a,b", u",,,", u"=x,=", u"range", u"range x,y", u"\u00ff=99999999999"}) {
    variable<std::int16_t, MetaData_enum>
        choice;  // any text is kept as it is; nothing parses it here
    choice.EditMetaData([&](MetaData_enum& m) { return m.SetEnumList(list); });
    EXPECT_EQ(choice.GetMetaData().GetEnumList(), list);
  }
}

TEST(TypedFeatureTest, ObserverRemovedByAnotherObserverMidNotificationIsSkipped) {
  FloatVar feature;
  Recorder<float> later;
  struct Remover : Recorder<float> {
    FloatVar* feature = nullptr;
    Recorder<float>* victim = nullptr;
    void OnValueChanged() override {
      // Unlike the deleted recorder in the earlier test, the removed control lives on here, so its
      // count and its connection can be checked afterwards.
      if (feature) feature->RemoveObserver(victim);
    }
  } remover;
  remover.Attach(&feature);
  later.Attach(&feature);
  // Armed only after both controls are attached, since the call that Attach makes would otherwise
  // remove the observer too early.
  remover.feature = &feature;
  remover.victim = &later;
  later.values = 0;
  feature.SetValue(1.0f, nullptr);
  EXPECT_EQ(later.values, 0);
  EXPECT_FALSE(later.IsConnected());
}

}  // namespace typed_feature_test
}  // namespace
}  // namespace quillon::test
