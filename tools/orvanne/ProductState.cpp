/*
 * Converts between a product's state chunk and a byte vector.
 */
#include "ProductState.h"

#include <climits>

#include "core/IEffectBase.h"

bool SaveProductState(IEffectBase& product, std::vector<uint8_t>& bytes)
{
  IChunkBuffer chunk;
  if (!product.WriteStateChunk(chunk) || chunk.Size() == 0)
    return false;
  bytes.assign(chunk.Bytes(), chunk.Bytes() + chunk.Size());
  return true;
}

bool LoadProductState(IEffectBase& product, const std::vector<uint8_t>& bytes)
{
  // The size is checked before the cast because ReadStateChunk takes an int length; an empty
  // vector is refused without asking the product.
  return !bytes.empty() && bytes.size() <= static_cast<size_t>(INT_MAX) &&
         product.ReadStateChunk(bytes.data(), static_cast<int>(bytes.size()));
}
