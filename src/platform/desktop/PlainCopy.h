#pragma once

#include <QClipboard>
#include <QObject>

class QLabel;

namespace marbletray {

/// Makes what the user copies from a label whose text can be selected the text as read,
/// without the isolates our sentences set around names (`PlainText::unmarked`): a path
/// copied and pasted into a file dialog names the file. The label keeps them, so that
/// right-to-left names shown in it still cannot turn its sentence around.
class PlainCopy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainCopy)

public:
    /// Watches the copies from `label`, for as long as it lives; once however often called.
    static void install(QLabel* label);

private:
    explicit PlainCopy(QLabel* label);
    void clipboardChanged(QClipboard::Mode mode);

    QLabel* m_label;
};

} // namespace marbletray
