#pragma once
// The product's settings as the bytes of a state file: the core's state chunk, the bytes a
// plug-in host saves.

#include <cstdint>
#include <vector>

class IEffectBase;

bool SaveProductState(IEffectBase& product, std::vector<uint8_t>& bytes);
// A damaged or foreign state is refused whole and changes nothing.
bool LoadProductState(IEffectBase& product, const std::vector<uint8_t>& bytes);
