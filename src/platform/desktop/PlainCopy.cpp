#include "platform/desktop/PlainCopy.h"

#include "platform/look/PlainText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>

namespace marbletray {
namespace {

/// `text` with paragraph breaks and no-break spaces as a copy of a text document writes
/// them, and without our isolates.
QString asCopied(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return PlainText::unmarked(text);
}

} // namespace

void PlainCopy::install(QLabel* label)
{
    if (!label->findChild<PlainCopy*>(QString(), Qt::FindDirectChildrenOnly)) {
        new PlainCopy(label);
    }
}

PlainCopy::PlainCopy(QLabel* label)
    : QObject(label)
    , m_label(label)
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &PlainCopy::clipboardChanged);
}

void PlainCopy::clipboardChanged(QClipboard::Mode mode)
{
    // A label copies its selection as its text holds it, isolates included, at the copy key
    // and (for the middle button) at each selection, through a text control of its own that
    // nothing outside Qt reaches: what it just put there is put back without them.
    if (!m_label->hasSelectedText()) {
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasText()) {
        return;
    }
    const QString copied = data->text();
    const QString unmarked = PlainText::unmarked(copied);
    // Our own copy has nothing left to take out; any other is not the label's.
    if (unmarked == copied || unmarked != asCopied(m_label->selectedText())) {
        return;
    }
    clipboard->setText(unmarked, mode);
}

} // namespace marbletray
