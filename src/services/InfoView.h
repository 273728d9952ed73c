#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

class QPushButton;
class QToolButton;

namespace marbletray {

class Workspace;

/// The about/welcome sheet: the program's symbol and name, what it does, a tip button for
/// the donation page, and a footer with the version, the copyright line, a link to the
/// author's site, the debug-mode switch and a close button. Fixed size, modal to its
/// parent window. The only live value it shows is whether debug mode is on.
class InfoView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoView)

public:
    static constexpr int fixedWidth = 360;
    static constexpr int fixedHeight = 520;

    /// What the build configures.
    struct Options
    {
        /// The donation page; without a usable address there is no tip button.
        QUrl tipPage;
        /// The author's site; without a usable address there is no globe link.
        QUrl webSite;
        /// The program's version ("1.0" is shown when empty).
        QString version;

        /// From the build: MARBLETRAY_TIP_URL, MARBLETRAY_WEBSITE_URL, the project version.
        static Options configured();
    };

    /// `openTip` opens the donation page (the tip manager's); without it there is no tip
    /// button. Links open through `workspace`, which must outlive the view.
    InfoView(Workspace& workspace, std::function<void()> openTip, QWidget* parent = nullptr);
    InfoView(Workspace& workspace, std::function<void()> openTip, const Options& options,
             QWidget* parent = nullptr);

    /// `version`, or "1.0" when empty.
    static QString displayedVersion(const QString& version);
    /// An absolute https address with a host and no user info.
    static bool isUsableAddress(const QUrl& url);

private:
    QWidget* makeHeader();
    QWidget* makeFeatures(bool withTip);
    QWidget* makeFooter();

    Workspace& m_workspace;
    std::function<void()> m_openTip;
    Options m_options;
};

} // namespace marbletray
