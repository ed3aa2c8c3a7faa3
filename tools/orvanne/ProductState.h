#pragma once
// The product's settings as the bytes of a state file, through the core's own state calls.

#include <cstdint>
#include <vector>

class IEffectBase;

bool SaveProductState(IEffectBase& product, std::vector<uint8_t>& bytes);
// Applies `bytes` only when `scratch` (an instance of the same product that does not play)
// reads them whole; a damaged or foreign state changes nothing.
bool LoadProductState(IEffectBase& product, IEffectBase& scratch, const std::vector<uint8_t>& bytes);
