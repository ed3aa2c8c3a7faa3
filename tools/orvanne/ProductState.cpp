#include "ProductState.h"

#include "core/IEffectBase.h"

bool SaveProductState(IEffectBase& product, std::vector<uint8_t>& bytes)
{
  IChunkBuffer chunk;
  if (!product.WriteState(chunk) || chunk.Size() == 0)
    return false;
  bytes.assign(chunk.Bytes(), chunk.Bytes() + chunk.Size());
  return true;
}

bool LoadProductState(IEffectBase& product, IEffectBase& scratch, const std::vector<uint8_t>& bytes)
{
  IChunkBuffer chunk;
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) ||
      !chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size())))
    return false;
  if (scratch.ReadState(chunk, 0) != chunk.Size())
    return false;
  return product.ReadState(chunk, 0) == chunk.Size();
}
