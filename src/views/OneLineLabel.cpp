#include "views/OneLineLabel.h"

#include "platform/desktop/PlainCopy.h"
#include "platform/look/PlainText.h"

#include <QResizeEvent>

namespace marbletray {

OneLineLabel::OneLineLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The layout gives the room; the text is cut to it, never the other way round.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(40);
    setFullText(text);
    // Where it is made selectable, a copy of it takes the whole text, not the cut one.
    PlainCopy::install(this, [this] { return m_full; });
}

OneLineLabel::~OneLineLabel() = default;

void OneLineLabel::setFullText(const QString& text)
{
    m_full = PlainText::oneLine(text);
    setProperty("fullText", m_full);
    setAccessibleName(m_full);
    elide();
}

void OneLineLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void OneLineLabel::elide()
{
    QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width()));
}

} // namespace marbletray
