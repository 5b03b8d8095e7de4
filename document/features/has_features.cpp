/*
 * Finds a feature by name, asking the object for descriptions from index 0 until it answers false.
 */
#include "document/features/has_features.h"

namespace quillon {

generic_feature* has_features::FindFeatureByName(const std::u16string& name) {
  FeatureDescription description;
  for (std::int32_t index = 0; DescribeFeature(index, description); ++index)
    if (description.name == name) return description.feature;
  return nullptr;
}

}  // namespace quillon
