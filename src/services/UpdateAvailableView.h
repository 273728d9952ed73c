#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace marbletray {

/// The content of the update panel: a badge, a title, a message naming the offered and the
/// running version, Later and Download pill buttons and, after an automatic check, a link
/// that skips this version. Return is Download and Escape is Later, each acting once; the
/// view has no state and reports the choice through its callbacks.
class UpdateAvailableView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateAvailableView)

public:
    /// The panel's fixed width; it grows in height only.
    static constexpr int panelWidth = 340;

    /// The version texts are shown as plain text, as given.
    UpdateAvailableView(const QString& remoteVersion, const QString& currentVersion, bool showSkip,
                        std::function<void()> onDownload, std::function<void()> onLater,
                        std::function<void()> onSkip, QWidget* parent = nullptr);

    QString remoteVersion() const { return m_remoteVersion; }
    QString currentVersion() const { return m_currentVersion; }
    bool showSkip() const { return m_showSkip; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_remoteVersion;
    QString m_currentVersion;
    bool m_showSkip = false;
    std::function<void()> m_onDownload;
    std::function<void()> m_onLater;
    std::function<void()> m_onSkip;
};

} // namespace marbletray
