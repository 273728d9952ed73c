#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLabel;

namespace marbletray {

/// Makes what the user copies from a label whose text can be selected the text as read:
/// without the isolates our sentences set around names (`PlainText::unmarked`), and whole
/// where the label shows it cut to its room (a middle cut to "…"). A path copied and pasted
/// into a file dialog names the file. The label keeps showing what it shows, so that
/// right-to-left names in it still cannot turn its sentence around.
///
/// The copy is made here, when the user copies (the copy key, the label's menu, and on X11
/// the selection that the middle button pastes): the clipboard is only ever written, and
/// what another program copies is never read.
class PlainCopy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainCopy)

public:
    /// The label's text before it was cut to its room.
    using WholeText = std::function<QString()>;

    /// Copies from `label` as read, for as long as it lives; once however often called, the
    /// latest `whole` given being kept. Without `whole`, the label's text is whole.
    static void install(QLabel* label, WholeText whole = {});

    /// The part of `whole` that the `length` characters at `start` of `shown` show, `shown`
    /// being `whole` with runs cut to "…": a cut in the selection stands for all it hides.
    /// The selection of `shown` itself when `shown` is not such a cut of `whole`.
    static QString uncut(const QString& shown, const QString& whole, qsizetype start, qsizetype length);

    /// What a copy of `label`'s selection holds.
    QString copied() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlainCopy(QLabel* label, WholeText whole);
    void copy();
    void showMenu(const QPoint& at);
    void selectionChanged();

    QLabel* m_label;
    WholeText m_whole;
};

} // namespace marbletray
