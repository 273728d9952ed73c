#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace marbletray {

class CapsuleButton;

/// The panel offered when a file or folder link's target is missing: the link's name and
/// path, and Delete, Cancel (Escape) and Locate (Return).
class BrokenLinkPopupView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrokenLinkPopupView)

public:
    BrokenLinkPopupView(const QString& linkName, const QString& path, std::function<void()> onLocate,
                        std::function<void()> onDelete, std::function<void()> onCancel,
                        QWidget* parent = nullptr);

    QString linkName() const { return m_linkName; }
    QString path() const { return m_path; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_linkName;
    QString m_path;
    std::function<void()> m_onLocate;
    std::function<void()> m_onCancel;
};

} // namespace marbletray
