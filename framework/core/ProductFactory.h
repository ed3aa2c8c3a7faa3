#pragma once
// The one function through which every format's entry point makes the product. The product's
// own project defines it; the format adaptors only call it.

class IEffectBase;

typedef IEffectBase* (*IEffectFactory)();

// A new product with its parameters and programs defined and no editor, or null when it cannot
// be allocated (never an exception). The caller owns it.
IEffectBase* CreateProduct();
