#pragma once
// Orvanne as the plug-in core knows it without its sound: its identity, six parameters and
// sixteen programs, defined from the tables in OrvanneParams.h. The amp adds the signal chain;
// programs that only describe the plug-in (the panel snapshot) use it as it is, so names,
// programs, state chunks and program files mean the same in both.

#include "OrvanneParams.h"
#include "core/IEffectBase.h"

class OrvanneModel : public IEffectBase
{
public:
  OrvanneModel();
};
