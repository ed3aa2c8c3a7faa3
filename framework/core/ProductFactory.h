#pragma once
// The functions through which every format's entry point makes the product and its editor. The
// product's own project defines them; the format adaptors only call them.

class IEditorView;
class IEffectBase;
class IParameterAccess;

typedef IEffectBase* (*IEffectFactory)();

// A new product with its parameters and programs defined and no editor, or null when it cannot
// be allocated (never an exception). The caller owns it.
IEffectBase* CreateProduct();

// The product's editor over `params` (the product itself, or a user interface's own view of its
// parameters), or null; defined by the product's editor layout. The caller owns it.
IEditorView* CreateProductEditor(IParameterAccess* params);
