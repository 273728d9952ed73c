#pragma once

namespace marbletray {

class Defaults;

/// When the about/welcome view greets the user: once per settings document, the first
/// time a settings window comes on screen.
namespace WelcomeSheet {

/// Plain key (never debug-prefixed), Boolean, false when absent or of another type.
inline constexpr const char* hasLaunchedBeforeKey = "HasLaunchedBefore";
/// How long after the settings window shows the sheet opens.
inline constexpr int presentationDelayMs = 300;

/// Call when a settings window comes on screen. The first time (the key false) it stores
/// true and answers true: the caller presents the sheet `presentationDelayMs` later.
/// Afterwards it answers false and stores nothing.
bool claimFirstShowing(Defaults& defaults);

} // namespace WelcomeSheet
} // namespace marbletray
