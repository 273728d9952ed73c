/*
 * Builds a panel that is laid out once in the constructor and not changed afterwards: a badge with
 * two titles, the path, and a row of buttons. The name and path are cut to the fixed width here,
 * while the uncut strings stay in the members for the accessors. Choices leave through callbacks:
 * locating and cancelling can come from a button or a key, so those two are kept as members, while
 * deleting belongs to its button alone.
 */
#include "menu/BrokenLinkPopupView.h"

#include "menu/SymbolBadge.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "views/CapsuleButton.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace marbletray {
namespace {

constexpr int panelWidth = 380;
constexpr int brokenLinkPadding = 22;

/// Middle-elided text on at most two lines, so both ends of a long path stay visible.
QString elideOnTwoLines(const QString& text, const QFontMetrics& metrics, int width)
{
    // Text that fits, the empty string included, comes back untouched, so the split below only
    // sees text too wide for one line.
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    // The elided text gets slightly less than two full lines, because the first line rarely fills
    // exactly and what it leaves over moves to the second. With a width of 336 and an average
    // character of 7 pixels, that is 672 - 28 = 644 pixels: 336 at most on the first line and
    // about 308 on the second.
    const QString elided =
        metrics.elidedText(text, Qt::ElideMiddle, 2 * width - metrics.averageCharWidth() * 4);
    // Break where the first line is full; paths rarely have spaces to wrap at.
    int split = 1;
    // Starting at 1 keeps at least one character on the first line even when the width is too
    // small for it. Each round measures the prefix one character longer, so the line never passes
    // the width through a step taken here.
    while (split < elided.size() && metrics.horizontalAdvance(elided.left(split + 1)) <= width) {
        ++split;
    }
    return elided.left(split) + QLatin1Char('\n') + elided.mid(split);
}

} // namespace

BrokenLinkPopupView::BrokenLinkPopupView(const QString& linkName, const QString& path,
                                         std::function<void()> onLocate, std::function<void()> onDelete,
                                         std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_linkName(linkName)
    , m_path(path)
    , m_onLocate(std::move(onLocate))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("brokenLinkPopupView"));
    setFixedWidth(panelWidth);
    // 380 - 2 * 22 = 336 pixels, the width that the name and path are cut to.
    const int contentWidth = panelWidth - 2 * brokenLinkPadding;

    auto* title = new QLabel(Strings::text(QStringLiteral("edit.brokenLink")), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    title->setFont(titleFont);
    // A heading longer than the room beside the badge wraps between words, never cut.
    title->setWordWrap(true);

    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("nameLabel"));
    // A name is shown literally, so characters that look like markup are not rendered as rich
    // text; the path label does the same.
    name->setTextFormat(Qt::PlainText);
    name->setForegroundRole(QPalette::PlaceholderText);
    // Leaves 336 - 52 = 284 pixels for the name, since it shares the row with the badge and the
    // gap.
    name->setText(
        name->fontMetrics().elidedText(PlainText::oneLine(linkName), Qt::ElideRight, contentWidth - 52));

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(name);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolBadge(Palette::system(Palette::SystemColor::Orange),
                                      QStringLiteral("exclamationmark.triangle.fill"), 20, this));
    header->addLayout(titles, 1);

    auto* pathLabel = new QLabel(this);
    pathLabel->setObjectName(QStringLiteral("pathLabel"));
    pathLabel->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(9);
    pathLabel->setFont(mono);
    // Measured with the same font the label was given; other metrics would put the break in the
    // wrong place.
    pathLabel->setForegroundRole(QPalette::PlaceholderText);
    // On one line first: the only break is the one made to fit.
    pathLabel->setText(elideOnTwoLines(PlainText::oneLine(path), QFontMetrics(mono), contentWidth));
    pathLabel->setToolTip(PlainText::toolTip(path));

    auto* deleteButton =
        new CapsuleButton(QStringLiteral("edit.deleteLink"), QStringLiteral("trash"),
                          Palette::system(Palette::SystemColor::Red), false, true, std::move(onDelete), this);
    deleteButton->setObjectName(QStringLiteral("deleteCapsuleButton"));
    auto* cancelButton =
        new CapsuleButton(QStringLiteral("sheet.cancel"), {}, {}, false, false, m_onCancel, this);
    cancelButton->setObjectName(QStringLiteral("cancelCapsuleButton"));
    auto* locateButton =
        new CapsuleButton(QStringLiteral("edit.locate"), {}, Palette::system(Palette::SystemColor::Orange),
                          true, false, m_onLocate, this);
    locateButton->setObjectName(QStringLiteral("locateCapsuleButton"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(deleteButton);
    // The stretch keeps Delete at the far side, away from Cancel and Locate.
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(locateButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(brokenLinkPadding, brokenLinkPadding, brokenLinkPadding, brokenLinkPadding);
    layout->setSpacing(18);
    layout->addLayout(header);
    layout->addWidget(pathLabel);
    layout->addLayout(buttons);
    // Without a focus policy the view could not take the focus by click or Tab, and its key
    // handler would miss those keys.
    setFocusPolicy(Qt::StrongFocus);
}

void BrokenLinkPopupView::keyPressEvent(QKeyEvent* event)
{
    // Return is the default action and Escape the cancel action, each handled here once.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the keypad carries the keypad modifier, so it counts as unmodified. Any other
        // modifier leaves the key to the base class.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (m_onLocate) {
                m_onLocate();
            }
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_onCancel) {
            m_onCancel();
        }
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace marbletray
