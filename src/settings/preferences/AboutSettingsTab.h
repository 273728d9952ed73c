#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;

namespace marbletray {

class Workspace;

/// The About tab: the program's icon, name and version, the tip row, the copyright
/// line with a link to the author's site, and the debug-mode switch. It keeps nothing.
class AboutSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutSettingsTab)

public:
    struct Options
    {
        QString version;     ///< "1.0" is shown when empty
        QUrl webSite;        ///< without a usable https address there is no link
        bool hasTip = false; ///< whether there is a donation page
    };

    /// `openTip` opens the donation page; links open through `workspace`, which must
    /// outlive the tab.
    AboutSettingsTab(Workspace& workspace, std::function<void()> openTip, const Options& options,
                     QWidget* parent = nullptr);

    /// What the build configures (the update checker's version, the site, the tip
    /// manager's page).
    static Options configured();

private:
    Workspace& m_workspace;
    std::function<void()> m_openTip;
    Options m_options;
};

} // namespace marbletray
