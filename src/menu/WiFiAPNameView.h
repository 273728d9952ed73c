#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace marbletray {

/// The content of the access-point naming panel: a cyan antenna badge, the title, the
/// BSSID (and one technical line when given), a name field and Cancel / Save. Return in the
/// field and Save both save once, with the text as typed; Escape cancels. Storing and closing
/// are the host's, through the callbacks.
class WiFiAPNameView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WiFiAPNameView)

public:
    static constexpr int panelWidth = 340;

    WiFiAPNameView(const QString& bssid, const std::optional<QString>& details, const QString& initialName,
                   std::function<void(const QString& name)> onSave, std::function<void()> onCancel,
                   QWidget* parent = nullptr);

    QString bssid() const { return m_bssid; }
    QString name() const;
    QLineEdit* nameField() const { return m_nameField; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void save();

    QString m_bssid;
    std::function<void(const QString&)> m_onSave;
    std::function<void()> m_onCancel;
    QLineEdit* m_nameField = nullptr;
};

} // namespace marbletray
