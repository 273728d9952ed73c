#include "platform/desktop/PlainCopy.h"

#include "platform/Strings.h"
#include "platform/look/PlainText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>

#include <vector>

namespace marbletray {
namespace {

/// `text` with paragraph breaks and no-break spaces as a copy of a text document writes
/// them: what the label itself would have copied.
QString asTheLabelCopies(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

bool selectable(const QLabel& label)
{
    return label.textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool isCopyKey(QEvent* event)
{
    return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy);
}

} // namespace

void PlainCopy::install(QLabel* label, WholeText whole)
{
    if (auto* installed = label->findChild<PlainCopy*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (whole) {
            installed->m_whole = std::move(whole);
        }
        return;
    }
    new PlainCopy(label, std::move(whole));
}

PlainCopy::PlainCopy(QLabel* label, WholeText whole)
    : QObject(label)
    , m_label(label)
    , m_whole(std::move(whole))
{
    label->installEventFilter(this);
    // The X11 selection, set by the label as the user selects; on other systems there is none.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection()) {
        connect(clipboard, &QClipboard::selectionChanged, this, &PlainCopy::selectionChanged);
    }
}

QString PlainCopy::uncut(const QString& shown, const QString& whole, qsizetype start, qsizetype length)
{
    const QString selected = shown.mid(start, length);
    if (start < 0 || length <= 0 || start + length > shown.size() || shown == whole) {
        return selected;
    }
    // Where each character of `shown` starts in `whole`, a cut standing for any run of it as a
    // glob's "*" does: matched left to right, the last cut taking one more character each time
    // what follows it does not match. Any match will do: a selection over a cut takes the
    // whole run, and one beside it the same characters, wherever the run is drawn.
    const QChar cut(char16_t(0x2026));
    std::vector<qsizetype> at(size_t(shown.size()) + 1, 0);
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype lastCut = -1;
    qsizetype afterLastCut = 0;
    while (j < whole.size()) {
        if (i < shown.size() && shown.at(i) == cut) {
            lastCut = i;
            afterLastCut = j;
            at[size_t(i++)] = j;
        } else if (i < shown.size() && shown.at(i) == whole.at(j)) {
            at[size_t(i++)] = j++;
        } else if (lastCut >= 0) {
            i = lastCut + 1;
            j = ++afterLastCut;
        } else {
            return selected;
        }
    }
    while (i < shown.size() && shown.at(i) == cut) {
        at[size_t(i++)] = j;
    }
    if (i < shown.size()) {
        return selected;
    }
    at[size_t(shown.size())] = whole.size();
    const qsizetype from = at[size_t(start)];
    return whole.mid(from, at[size_t(start + length)] - from);
}

QString PlainCopy::copied() const
{
    QString selected = m_label->selectedText();
    // Positions of a plain text are those of the label's text; a rich one's are not.
    if (m_whole && m_label->textFormat() == Qt::PlainText) {
        selected = uncut(m_label->text(), m_whole(), m_label->selectionStart(), selected.size());
    }
    return PlainText::unmarked(asTheLabelCopies(selected));
}

bool PlainCopy::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a label being destroyed still sends events (hiding, leaving) before it
    // deletes this filter, and is then no longer a label. None of them is one of these.
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::ContextMenu) {
        return false;
    }
    if (watched != m_label || !selectable(*m_label)) {
        return false;
    }
    // The label's own copies (its copy key and its menu) would take what it shows: both are
    // answered here instead.
    switch (type) {
    case QEvent::ShortcutOverride:
        if (isCopyKey(event) && m_label->hasSelectedText()) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (isCopyKey(event) && m_label->hasSelectedText()) {
            copy();
            return true;
        }
        return false;
    default:
        showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        event->accept();
        return true;
    }
}

void PlainCopy::copy()
{
    if (m_label->hasSelectedText()) {
        QGuiApplication::clipboard()->setText(copied(), QClipboard::Clipboard);
    }
}

void PlainCopy::showMenu(const QPoint& at)
{
    // The label's own menu, as Qt draws it for a text that can be selected.
    auto* menu = new QMenu(m_label);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction =
        menu->addAction(Strings::text(QStringLiteral("edit.copy")) + QLatin1Char('\t') +
                            QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
                        this, &PlainCopy::copy);
    copyAction->setObjectName(QStringLiteral("edit-copy"));
    copyAction->setEnabled(m_label->hasSelectedText());
    menu->addSeparator();
    QAction* selectAll = menu->addAction(Strings::text(QStringLiteral("edit.selectAll")), this, [this] {
        m_label->setSelection(0, int(m_label->text().size()));
        // As a selection made with the mouse, it is what the middle button pastes.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection() && m_label->hasSelectedText()) {
            clipboard->setText(copied(), QClipboard::Selection);
        }
    });
    selectAll->setObjectName(QStringLiteral("select-all"));
    selectAll->setEnabled(!m_label->text().isEmpty());
    menu->popup(at);
}

void PlainCopy::selectionChanged()
{
    // The label sets the selection as the user selects, to what it shows. Only a selection
    // of this program's own is looked at: another program's is never fetched.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsSelection() || !m_label->hasSelectedText()) {
        return;
    }
    const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
    if (data == nullptr || !data->hasText()) {
        return;
    }
    const QString selection = data->text();
    const QString wanted = copied();
    // Ours already, or another text's of this program.
    if (selection == wanted || selection != asTheLabelCopies(m_label->selectedText())) {
        return;
    }
    clipboard->setText(wanted, QClipboard::Selection);
}

} // namespace marbletray
