#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace marbletray {

class WiFiManager;

/// The Wi-Fi widget's options: its caption and, while the widget is on, the user's names
/// for access points: one row per named BSSID (sorted), each with its name field and a
/// remove control, and an add row for a BSSID and a name.
///
/// Names follow one trim rule with the service (`QString::trimmed`): a row whose text is
/// blank writes nothing, and a name equal to the stored one is not written again. Rows are
/// added and removed in place; a focused name field keeps the text being typed.
class WiFiPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WiFiPanel)

public:
    explicit WiFiPanel(WiFiManager& manager, QWidget* parent = nullptr);

    /// Whether the add row's BSSID text is a BSSID.
    bool newAPBssidValid() const;
    /// Commits the add row.
    void addNamedAP();
    /// The BSSIDs of the rows, top to bottom.
    QStringList rowBssids() const;

private:
    struct Row
    {
        QWidget* widget = nullptr;
        QLineEdit* name = nullptr;
    };

    void syncRows();
    Row makeRow(const QString& bssid);
    void rowEdited(const QString& bssid, const QString& text);
    void updateAddRow();

    WiFiManager& m_manager;
    QWidget* m_options = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QMap<QString, Row> m_rows;
    QLineEdit* m_newBssid = nullptr;
    QLineEdit* m_newName = nullptr;
    QToolButton* m_add = nullptr;
};

} // namespace marbletray
