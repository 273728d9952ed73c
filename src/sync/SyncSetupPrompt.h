#pragma once

namespace marbletray {

/// Asks the user, at the first set-up of sync, what to do with a sync file already in the
/// chosen folder. The application answers with a modal alert; tests answer directly.
class SyncSetupPrompt
{
public:
    enum class ConfigureChoice
    {
        UseExisting, ///< read the file in the folder (the caller imports it)
        CreateNew,   ///< merge it into this machine's data and write that over it
        Cancel,      ///< do nothing (the default and Escape answer: both others change data)
    };

    virtual ~SyncSetupPrompt() = default;

    /// "cloudSync.configureChoice.title": use the existing file, create a new one, or Cancel.
    virtual ConfigureChoice askConfigureChoice() = 0;
};

} // namespace marbletray
