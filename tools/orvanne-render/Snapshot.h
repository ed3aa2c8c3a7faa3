#pragma once
// --snapshot: a picture of the plug-in's editor panel, drawn by its own draw pass into the
// off-screen surface. The plug-in is created in this process from the code linked into the
// program (audio rendering loads the plug-in library instead), and --state, --preset and --set
// reach it through its effect record, as a host's would, so the controls show the values exactly
// as they do under a host.

#include "CommandLine.h"

// Writes options.snapshot; answers the exit status (0, 1 for a failure, 2 for a bad name or value).
int RunSnapshot(const Options& options);
