#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace marbletray {

class ColorGridView;

/// The content of a note's edit popover: its name and the colour grid. Return in the name
/// field saves a name that is not blank; a colour pick saves at once with the name as it
/// stands (blank keeps the stored name). There is no button: dismissing the popover saves
/// nothing.
class NoteEditPopoverView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteEditPopoverView)

public:
    /// `onSave` receives the trimmed name (empty when blank) and the colour key.
    NoteEditPopoverView(const QString& name, const QString& colorKey,
                        std::function<void(const QString& name, const QString& colorKey)> onSave,
                        QWidget* parent = nullptr);

    QString colorKey() const { return m_colorKey; }
    QLineEdit* nameField() const { return m_nameField; }
    ColorGridView* colorGrid() const { return m_colorGrid; }

    /// Saves the trimmed name with the current colour; nothing when the name is blank.
    void saveName();

private:
    void pickColor(const QString& key);

    QString m_colorKey;
    std::function<void(const QString&, const QString&)> m_onSave;
    QLineEdit* m_nameField = nullptr;
    ColorGridView* m_colorGrid = nullptr;
};

} // namespace marbletray
