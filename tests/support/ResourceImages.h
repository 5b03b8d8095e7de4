#pragma once
// Sample files carrying resource blocks, shared by the resource tests and the fuzz seeds.

#include <cstdint>
#include <vector>

#include "platform/files/ResourceBlockWriter.h"

namespace quillon::test {

// "QN1" 165 with a few hundred bytes, a short text resource and an empty one.
std::vector<platform::Resource> SampleResources();

// `imageSize` bytes standing in for a library image (a counting pattern), followed by a block
// holding `resources`.
std::vector<std::uint8_t> ImageWithResources(std::size_t imageSize,
                                             const std::vector<platform::Resource>& resources);

}  // namespace quillon::test
