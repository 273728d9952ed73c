#pragma once

#include "platform/FileChooser.h"

namespace marbletray {

/// The store's file and folder choices as modal file dialogs.
class FileDialogChooser final : public FileChooser
{
public:
    std::optional<QString> chooseRelocation(bool folders, const QString& message) override;
    std::optional<QString> chooseRootFolder(const QString& startFolder, const QString& message,
                                            const QString& prompt) override;
};

} // namespace marbletray
