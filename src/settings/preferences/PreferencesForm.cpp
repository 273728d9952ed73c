/*
 * Builds the widgets the preferences tabs are laid out with: a scrolling column, tinted caption
 * text and titled, framed sections. Each function makes its widgets under the parent it is given,
 * so Qt's parent ownership frees them. A tab asks for its column first, adds sections to it, then
 * fills each section through the layout handed back in `content`.
 */
#include "settings/preferences/PreferencesForm.h"

#include "platform/Strings.h"
#include "platform/look/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace marbletray::PreferencesForm {

QVBoxLayout* scrollingColumn(QWidget* tab, const QMargins& margins, int spacing)
{
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the form follow the viewport's width, so captions wrap to it; with the horizontal bar
    // off, wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    scroll->setWidget(form);
    return column;
}

QLabel* captionLabel(const QString& text, QWidget* parent, const QColor& color, TextStyles::Style style)
{
    QLabel* label = TextStyles::secondaryLabel(text, style, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget* section(QWidget* parent, const QString& symbol, const QString& titleKey, QVBoxLayout** content)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Without a title there is no header at all, and `symbol` goes unused.
    if (!titleKey.isEmpty()) {
        auto* header = new QWidget(box);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(4, 0, 0, 0);
        row->setSpacing(6);
        auto* glyph = new QLabel(header);
        const QFont caption = TextStyles::font(TextStyles::Style::Caption, header->font());
        // Drawn as high as a caption line, so that the glyph matches the title beside it.
        glyph->setPixmap(QPixmap::fromImage(Symbols::image(
            symbol, QFontMetrics(caption).height(), Palette::secondaryLabel(), header->devicePixelRatioF())));
        row->addWidget(glyph);
        auto* title = captionLabel(Strings::text(titleKey), header);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        // captionLabel turned wrapping on; a header stays on one line.
        title->setWordWrap(false);
        row->addWidget(title, 1);
        column->addWidget(header);
    }
    auto* frame = new QFrame(box);
    frame->setObjectName(QStringLiteral("sectionFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, 10, 12, 10);
    inner->setSpacing(8);
    column->addWidget(frame);
    *content = inner;
    return box;
}

} // namespace marbletray::PreferencesForm
