#pragma once
// The feature list of an object that GUI controls can bind to: it describes its features by
// index and hears of a control add-in's value and metadata changes. Document objects describe
// none; panel objects describe theirs. GUI thread only.

#include <cstdint>
#include <string>

namespace quillon {

class generic_feature;

struct FeatureDescription {
  std::u16string name;
  std::int32_t datatype = 0;
  std::u16string defaultText;
  generic_feature* feature = nullptr;  // not owned
  std::int32_t flags = 0;
};

class has_features {
 public:
  virtual ~has_features() = default;
  // Fills `out` for the feature at `index`; false past the last one.
  virtual bool DescribeFeature(std::int32_t index, FeatureDescription& out) = 0;
  // A control add-in of the object changed the feature's value or metadata.
  virtual void OnFeatureChanged(generic_feature* feature) = 0;
};

}  // namespace quillon
