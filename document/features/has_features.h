#pragma once
// The feature list of an object that GUI controls can bind to: it describes its features by
// index and hears of its add-ins' changes (control_addin: a followed value or its metadata
// changed; variable_addin: its own value was set). The base describes none and ignores every
// call. GUI thread only.

#include <cstdint>
#include <string>
#include <utility>

namespace quillon {

class generic_control;
class generic_feature;

struct FeatureDescription {
  std::u16string name;
  std::int32_t datatype = 0;
  // The enum list of an enum feature, the extension of a file-name feature, else empty.
  std::u16string metadata;
  generic_feature* feature = nullptr;  // the object's variable or control; not owned
  std::int32_t reserved = 0;
  std::int32_t flags = 0;
  std::int32_t extra = 0;

  void Set(std::u16string featureName, generic_feature* object, std::int32_t type,
           std::u16string metadataText, std::int32_t flag, std::int32_t extraValue) {
    name = std::move(featureName);
    feature = object;
    datatype = type;
    metadata = std::move(metadataText);
    reserved = 0;
    flags = flag;
    extra = extraValue;
  }
};

class has_features {
 public:
  virtual ~has_features() = default;
  // Fills `out` for the feature at `index`; false past the last one.
  virtual bool DescribeFeature(std::int32_t /*index*/, FeatureDescription& /*out*/) {
    return false;
  }
  virtual void OnControlValueChanged(generic_control* /*control*/) {}
  virtual void OnControlMetadataChanged(generic_control* /*control*/) {}
  virtual void OnFeatureChanged(generic_feature* /*feature*/) {}

  // The feature object of the first description named exactly `name` (case-sensitive), or null.
  generic_feature* FindFeatureByName(const std::u16string& name);
};

}  // namespace quillon
