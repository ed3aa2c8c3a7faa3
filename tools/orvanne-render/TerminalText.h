#pragma once
// Texts that come from files or from a plug-in (program and parameter names, display texts) on
// their way to the terminal. A name in a bank file is whatever bytes its writer put there, and
// escape sequences among them would move the cursor, retitle the window or worse.

#include <string>

// `text` with every control character replaced by '?': the C0 controls and DEL, the C1 controls
// whether written as UTF-8 (U+0080..U+009F) or as single bytes, and any byte that is not part of
// well-formed UTF-8 (which a terminal might take for a C1 control). Well-formed UTF-8 otherwise
// passes unchanged, so names with accents or other scripts still read as written.
std::string ForTerminal(const std::string& text);
