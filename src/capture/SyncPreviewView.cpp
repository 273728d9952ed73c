/*
 * Builds a fixed-size dialog that lists what a sync would change, all of it in the constructor and
 * from its own copy of the analysis. Between title and footer stands either the empty state or a
 * scroll area with one section for each kind of change that occurs. hasChanges() makes that
 * choice, and also decides the confirm button's label and which callback it runs, so the three
 * agree as long as m_analysis stays as it was. Buttons, shortcuts and keyPressEvent() all end in
 * cancel() or confirm(), which call the host's callbacks and leave closing to the host.
 */
#include "capture/SyncPreviewView.h"

#include "capture/BriskAddLinkView.h"

#include "platform/look/Palette.h"
#include "platform/look/PlainText.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "views/OneLineLabel.h"
#include "views/SymbolLabel.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace marbletray {
namespace {

using Palette::SystemColor;

/// Text that comes from links and files: plain, never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    return label;
}

// Scales relative to the font given: 0.85 of a 10 point font is 8.5 points. The font must be sized
// in points, because pointSizeF() is -1 for one sized in pixels.
QFont styled(QFont font, qreal scale, bool bold = false, bool italic = false)
{
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Fills the widget through a style sheet whose selector is the widget's object name, so the name
// must be set before the call. The selector also keeps the fill off child widgets with other
// names. Colours go into the sheet as numbers, so a later palette change does not alter them. The
// same widget is returned, so calls can be nested in addWidget().
QWidget* tinted(QWidget* widget, const QColor& color, qreal alpha, int radius)
{
    widget->setAttribute(Qt::WA_StyledBackground);
    const QColor fill = Palette::withAlpha(color, alpha);
    // QColor::alpha() gives 0 to 255, not the fraction passed in. The arguments are substituted in
    // one pass, so a percent sign in the object name would not be taken for a placeholder.
    widget->setStyleSheet(
        QStringLiteral("#%1 { background-color: rgba(%2, %3, %4, %5); border-radius: %6px; }")
            .arg(widget->objectName(), QString::number(fill.red()), QString::number(fill.green()),
                 QString::number(fill.blue()), QString::number(fill.alpha()), QString::number(radius)));
    return widget;
}

QWidget* sectionHeader(const QString& icon, const QColor& color, const QString& title, qsizetype count,
                       QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(symbolLabel(icon, 16, color, header));
    auto* titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("sectionTitleLabel"));
    titleLabel->setFont(styled(titleLabel->font(), 1.0, true));
    row->addWidget(titleLabel);
    auto* countLabel = new QLabel(Sentence::text("(%lld)", count), header);
    countLabel->setObjectName(QStringLiteral("sectionCountLabel"));
    countLabel->setFont(styled(countLabel->font(), 0.85));
    QPalette palette = countLabel->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    countLabel->setPalette(palette);
    row->addWidget(countLabel);
    // Takes the spare width, so icon, title and count stay together at the left.
    row->addStretch(1);
    return header;
}

} // namespace

SyncPreviewView::SyncPreviewView(SyncAnalysis analysis, std::function<void()> onConfirm,
                                 std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent)
    , m_analysis(std::move(analysis))
    , m_onConfirm(std::move(onConfirm))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("syncPreviewView"));
    setFixedSize(viewWidth, viewHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addStretch(1);
    headerRow->addWidget(symbolLabel(QStringLiteral("arrow.triangle.2.circlepath"), 22,
                                     Palette::system(SystemColor::Blue), header));
    auto* title = new QLabel(qtTrId("sync.preview.title"), header);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(styled(title->font(), 1.5, true));
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    column->addWidget(header);

    // Makes a new line on each call, since a widget can have only one place in a layout.
    const auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    column->addWidget(divider());

    // Either body gets stretch 1, so it takes the height that header and footer leave over.
    if (!hasChanges()) {
        column->addWidget(emptyState(), 1);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("changesScrollArea"));
        // Lets the content follow the width of the scroll area, which the word-wrapped labels need
        // in order to break at its edge.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(scroll);
        content->setObjectName(QStringLiteral("sectionsWidget"));
        auto* sections = new QVBoxLayout(content);
        sections->setSpacing(20);
        if (!m_analysis.duplicateGroups.empty()) {
            // The section is created as a child of the dialog; adding it to this layout moves it
            // under `content`.
            sections->addWidget(duplicatesSection());
        }
        // The order here is the order on screen, after the duplicates. A category added to this
        // table must also be tested in hasChanges(), or an analysis with only that category would
        // show the empty state.
        const struct
        {
            SyncCategory category;
            const char* titleKey;
            const char* icon;
            SystemColor color;
            const char* name;
        } table[] = {
            {SyncCategory::Added, "sync.preview.added", "plus.circle.fill", SystemColor::Green,
             "addedSection"},
            {SyncCategory::Removed, "sync.preview.removed", "minus.circle.fill", SystemColor::Red,
             "removedSection"},
            {SyncCategory::UpdatedRemote, "sync.preview.updated", "arrow.triangle.2.circlepath.circle.fill",
             SystemColor::Blue, "updatedSection"},
        };
        for (const auto& entry : table) {
            const std::vector<SyncChange> list = changes(entry.category);
            if (!list.empty()) {
                sections->addWidget(changeSection(entry.titleKey, QString::fromLatin1(entry.icon),
                                                  Palette::system(entry.color), list,
                                                  QString::fromLatin1(entry.name)));
            }
        }
        // Keeps a few short sections at the top instead of spreading them over the height.
        sections->addStretch(1);
        // QScrollArea needs the widget to have its layout by the time it is set, or the content
        // would not show.
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
    }
    column->addWidget(divider());

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    m_cancelButton = new QPushButton(qtTrId("sheet.cancel"), footer);
    m_cancelButton->setObjectName(QStringLiteral("cancelPushButton"));
    m_confirmButton = new QPushButton(hasChanges() ? qtTrId("sync.preview.apply") : qtTrId("OK"), footer);
    m_confirmButton->setObjectName(hasChanges() ? QStringLiteral("applyPushButton")
                                                : QStringLiteral("okPushButton"));
    // Push buttons in a QDialog are auto-default from the start, so both flags have to be cleared.
    for (QPushButton* button : {m_cancelButton, m_confirmButton}) {
        button->setMinimumWidth(80);
        // Bare Return must press nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    footerRow->addWidget(m_cancelButton);
    footerRow->addStretch(1);
    footerRow->addWidget(m_confirmButton);
    column->addWidget(footer);

    connect(m_cancelButton, &QPushButton::clicked, this, &SyncPreviewView::cancel);
    connect(m_confirmButton, &QPushButton::clicked, this, &SyncPreviewView::confirm);
    // Window-wide, whichever child has the focus; a key taken here does not reach keyPressEvent.
    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    connect(cancelShortcut, &QShortcut::activated, this, &SyncPreviewView::cancel);
    // The main Return key and the keypad's Enter have different key codes, so each gets its own
    // shortcut.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* confirmShortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(confirmShortcut, &QShortcut::activated, this, &SyncPreviewView::confirm);
    }
}

// An empty callback makes this a no-op; the dialog stays open either way.
void SyncPreviewView::cancel()
{
    if (m_onCancel) {
        m_onCancel();
    }
}

void SyncPreviewView::confirm()
{
    // OK stands in for Apply when there is nothing to apply: it cancels.
    const auto& action = hasChanges() ? m_onConfirm : m_onCancel;
    if (action) {
        action();
    }
}

// Returns copies, so callers may keep or alter the list without touching the analysis. An absent
// category gives an empty vector.
std::vector<SyncChange> SyncPreviewView::changes(SyncCategory category) const
{
    std::vector<SyncChange> result;
    for (const SyncChange& change : m_analysis.changes) {
        if (change.category == category) {
            result.push_back(change);
        }
    }
    return result;
}

// Changes in a category other than these three do not count: an analysis holding only such changes
// shows the empty state, and its confirm button cancels.
bool SyncPreviewView::hasChanges() const
{
    return !m_analysis.duplicateGroups.empty() || !changes(SyncCategory::Added).empty() ||
           !changes(SyncCategory::Removed).empty() || !changes(SyncCategory::UpdatedRemote).empty();
}

void SyncPreviewView::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape and press a default button on Return: neither here.
    const int key = event->key();
    // The keypad's Enter arrives with KeypadModifier set. Without masking it, Ctrl+Enter there
    // would not equal ControlModifier and bare Enter would not equal NoModifier in the exact
    // comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (modifiers == Qt::ControlModifier && (isReturn || key == Qt::Key_Escape)) {
        event->accept();
        if (isReturn) {
            confirm();
        } else {
            cancel();
        }
        return;
    }
    // Accepted and dropped, so the key counts as handled although nothing happens. A combination
    // such as Ctrl+Shift+Return matches neither test and goes on to the base handler.
    if (modifiers == Qt::NoModifier && (isReturn || key == Qt::Key_Escape)) {
        event->accept();
        return;
    }
    // Calls QWidget's handler on purpose: QDialog's would bring back its own handling of Escape
    // and Return.
    QWidget::keyPressEvent(event);
}

// Stands in for the scroll area when hasChanges() is false. The stretches at top and bottom centre
// the icon and the two labels vertically.
QWidget* SyncPreviewView::emptyState()
{
    auto* state = new QWidget(this);
    state->setObjectName(QStringLiteral("emptyStateWidget"));
    auto* column = new QVBoxLayout(state);
    column->setSpacing(16);
    column->addStretch(1);
    auto* check =
        symbolLabel(QStringLiteral("checkmark.circle.fill"), 48, Palette::system(SystemColor::Green), state);
    column->addWidget(check, 0, Qt::AlignHCenter);
    auto* headline = new QLabel(qtTrId("sync.result.noChanges"), state);
    headline->setObjectName(QStringLiteral("noChangesLabel"));
    headline->setFont(styled(headline->font(), 1.0, true));
    column->addWidget(headline, 0, Qt::AlignHCenter);
    auto* detail = new QLabel(qtTrId("sync.preview.noChangesDetail"), state);
    detail->setObjectName(QStringLiteral("noChangesDetailLabel"));
    detail->setFont(styled(detail->font(), 0.85));
    // Changes a copy of the label's palette, so only the text colour differs from what it
    // inherited.
    QPalette palette = detail->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    detail->setPalette(palette);
    column->addWidget(detail, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return state;
}

// The header counts groups, while each row counts the links in its group: groups of 3 and 2 links
// give 2 in the header and 3 and 2 in the rows.
QWidget* SyncPreviewView::duplicatesSection()
{
    const QColor orange = Palette::system(SystemColor::Orange);
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("duplicatesSection"));
    auto* column = new QVBoxLayout(section);
    column->setSpacing(12);
    column->addWidget(sectionHeader(QStringLiteral("exclamationmark.triangle.fill"), orange,
                                    qtTrId("sync.preview.duplicates"),
                                    static_cast<qsizetype>(m_analysis.duplicateGroups.size()), section));
    auto* detail = new QLabel(qtTrId("sync.preview.duplicatesDetail"), section);
    detail->setFont(styled(detail->font(), 0.85));
    detail->setWordWrap(true);
    column->addWidget(detail);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    for (const DuplicateGroup& group : m_analysis.duplicateGroups) {
        auto* row = new QWidget(section);
        row->setObjectName(QStringLiteral("duplicateRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(8);
        line->addWidget(symbolLabel(BriskAddLinkView::iconNameFor(group.type), 16, orange, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* path = new OneLineLabel(group.path, row);
        path->setObjectName(QStringLiteral("pathLabel"));
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Takes the size from the label's inherited font rather than the fixed font's own, so the
        // path scales with the text around it: 12 points become 10.2.
        mono.setPointSizeF(path->font().pointSizeF() * 0.85);
        path->setFont(mono);
        texts->addWidget(path);
        auto* count =
            new QLabel(Sentence::text("sync.preview.duplicateInstances %lld", group.links.size()), row);
        count->setObjectName(QStringLiteral("instancesLabel"));
        count->setFont(styled(count->font(), 0.75));
        texts->addWidget(count);
        line->addLayout(texts, 1);
        // Left alignment keeps the row at its own width instead of filling the section. Its tint
        // of 0.1 lies over the section's 0.05 and so stands out from it.
        rows->addWidget(tinted(row, orange, 0.1, 6), 0, Qt::AlignLeft);
    }
    column->addLayout(rows);
    return tinted(section, orange, 0.05, 8);
}

// Expects a list already filtered to one category; the constructor skips empty ones. The one
// colour serves the header icon, the row icons and the section's tint. Inside this method the
// parameter hides the changes() member function.
QWidget* SyncPreviewView::changeSection(const char* titleKey, const QString& icon, const QColor& color,
                                        const std::vector<SyncChange>& changes, const QString& objectName)
{
    auto* section = new QWidget(this);
    section->setObjectName(objectName);
    auto* column = new QVBoxLayout(section);
    column->setSpacing(12);
    column->addWidget(
        sectionHeader(icon, color, qtTrId(titleKey), static_cast<qsizetype>(changes.size()), section));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    for (const SyncChange& change : changes) {
        rows->addWidget(changeRow(change, color));
    }
    // `rows` has no parent widget until this call, which moves the rows from the dialog, where
    // changeRow() created them, to the section.
    column->addLayout(rows);
    return tinted(section, color, 0.05, 8);
}

QWidget* SyncPreviewView::changeRow(const SyncChange& change, const QColor& color)
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("changeRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(8);
    // The imported link wins where both are present, so the row then shows the incoming name and
    // path. With only a local link, that one is shown; with neither, the row stays empty but still
    // counts in the section header. The reference points into `change`, so no link is copied.
    const std::optional<LinkItem>& link = change.importedLink ? change.importedLink : change.localLink;
    if (link) {
        auto* icon = symbolLabel(BriskAddLinkView::iconNameFor(link->type), 16, color, row);
        // A fixed width makes the texts of all rows start at the same place, however wide each
        // symbol is.
        icon->setFixedWidth(20);
        icon->setAlignment(Qt::AlignCenter);
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = plainLabel(PlainText::oneLine(link->name), row, QStringLiteral("nameLabel"));
        name->setWordWrap(true);
        texts->addWidget(name);
        // A group's path is left out even when it has one, and an empty path would only add a
        // blank line.
        if (!link->path.isEmpty() && !link->isGroup()) {
            auto* path = new OneLineLabel(link->path, row);
            path->setObjectName(QStringLiteral("pathLabel"));
            path->setFont(styled(path->font(), 0.85));
            texts->addWidget(path);
        }
        if (change.details) {
            auto* details =
                plainLabel(PlainText::oneLine(*change.details), row, QStringLiteral("detailsLabel"));
            details->setWordWrap(true);
            details->setFont(styled(details->font(), 0.75, false, true));
            QPalette palette = details->palette();
            // Details are orange in every section, whatever colour the section itself has.
            palette.setColor(QPalette::WindowText, Palette::system(SystemColor::Orange));
            details->setPalette(palette);
            texts->addWidget(details);
        }
        line->addLayout(texts, 1);
    }
    // With stretch 0 this takes no width from the texts, which have stretch 1. It matters only in
    // a row without a link, where it is the sole item.
    line->addStretch(0);
    // An opaque fill in the view's base colour covers the section's tint, so the rows stand out as
    // cards. The `palette` declared further up ended with its block, so this is the dialog's own
    // palette().
    const QColor background = palette().color(QPalette::Base);
    return tinted(row, background, 1.0, 6);
}

} // namespace marbletray
