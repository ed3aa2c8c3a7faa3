#pragma once
// The editor of the platform the product is built for: the window layer linked into the product
// (framework/win32 or framework/x11) defines it, so graphics itself chooses nothing. The editor
// takes its artwork from `moduleInstance`'s resources.

class IParameterAccess;
class IGraphicsRaster;

IGraphicsRaster* CreatePlatformEditor(IParameterAccess* params, int width, int height, int frameRate,
                                      void* moduleInstance);
