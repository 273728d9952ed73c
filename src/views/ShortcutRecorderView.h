#pragma once

#include "platform/desktop/KeyCodes.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace marbletray {

/// The hot-key recorder: a key cap showing the shortcut; a click starts recording, the
/// next key with Ctrl or Super becomes the shortcut (stored in the original platform's
/// key code and modifier bits), Escape cancels. A reserved shortcut is stored with a
/// warning. Recording also ends when the recorder loses focus, is hidden or destroyed;
/// every change of the recording state is announced through `AppEvents`, so the hot key
/// is never left unregistered.
class ShortcutRecorderView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutRecorderView)

public:
    /// `onChange` runs after a new shortcut has been stored.
    ShortcutRecorderView(const Shortcut& shortcut, std::function<void()> onChange, QWidget* parent = nullptr);
    ~ShortcutRecorderView() override;

    Shortcut shortcut() const { return m_shortcut; }
    /// Shows another shortcut (the embedder's); calls nothing.
    void setShortcut(const Shortcut& shortcut);
    bool isRecording() const { return m_isRecording; }
    /// Starts or ends recording; announces a change.
    void setRecording(bool recording);
    bool showsConflictWarning() const { return m_showConflictWarning; }
    /// The text on the key cap.
    QString keyCapText() const;
    /// The warning text (whether shown or not).
    QString warningText() const;

    /// The shortcut as people read it; one form for the whole application.
    static QString displayString(qint64 keyCode, qint64 modifiers);
    static QString keyCodeToString(qint64 keyCode);
    /// Whether the shortcut is one of the common application shortcuts (Ctrl, Alt, Super
    /// and Shift compared, other bits ignored).
    static bool isReservedShortcut(qint64 keyCode, qint64 modifiers);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void recordingChanged(bool recording);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect keyCapRect() const;
    void handleKey(QKeyEvent* event);

    Shortcut m_shortcut;
    std::function<void()> m_onChange;
    bool m_isRecording = false;
    bool m_showConflictWarning = false;
    QLabel* m_warning;
};

} // namespace marbletray
