/*
 * Allocates and frees the aligned sample storage; Make returns null for a negative length or when
 * either allocation fails.
 */
#include "engine/module/USampBlock.h"

#include <algorithm>
#include <new>

namespace quillon {
namespace {
constexpr std::align_val_t kBlockAlignment{32};
}

USampBlock* USampBlock::Make(std::int32_t blockLength) {
  if (blockLength < 0) return nullptr;
  const auto floats = static_cast<std::size_t>(blockLength) + kSpareFloats;
  auto* data =
      static_cast<float*>(::operator new[](floats * sizeof(float), kBlockAlignment, std::nothrow));
  if (!data) return nullptr;
  std::fill_n(data, floats, 0.0f);
  auto* block = new (std::nothrow) USampBlock(data, blockLength);
  // No block owns the samples yet, so they are given back here, with the alignment they were
  // allocated with.
  if (!block) ::operator delete[](data, kBlockAlignment);
  return block;
}

USampBlock::~USampBlock() { ::operator delete[](data_, kBlockAlignment); }

}  // namespace quillon
