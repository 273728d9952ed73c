#pragma once

#include <QString>

#include <functional>

namespace marbletray {

/// What the update checker shows: the floating update panel and its two alerts. The
/// application's implementation draws them; tests record them. Main thread only.
class UpdatePresenter
{
public:
    /// The content of one update panel.
    struct Offer
    {
        QString remoteVersion;  ///< display text of the offered release
        QString currentVersion; ///< display text of the running program
        bool showSkip = false;  ///< whether the skip link is part of the panel
        std::function<void()> onDownload;
        std::function<void()> onLater;
        std::function<void()> onSkip;
    };

    enum class AlertStyle
    {
        Informational,
        Warning
    };

    virtual ~UpdatePresenter() = default;

    /// Brings the program forward and shows the panel for `offer`; returns at once. The
    /// caller closes an earlier panel first.
    virtual void showUpdatePanel(Offer offer) = 0;
    /// Closes the update panel when one is open.
    virtual void closeUpdatePanel() = 0;
    virtual bool isUpdatePanelOpen() const = 0;
    /// Brings the program forward and shows a modal alert with plain texts and one OK
    /// button; returns at once. `dismissed` runs once, when the user has closed it.
    virtual void showAlert(AlertStyle style, const QString& title, const QString& message,
                           std::function<void()> dismissed) = 0;
};

} // namespace marbletray
