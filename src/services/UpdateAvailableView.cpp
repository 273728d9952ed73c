/*
 * Builds the update panel once, in the constructor, and reports the user's choice through three
 * callbacks. Buttons and keys lead to the same callbacks: Download is also reached by Return or
 * Enter, Later by Escape, while skipping has a button only. The view neither closes itself nor
 * remembers that a choice was made, so that is left to the callbacks.
 */
#include "services/UpdateAvailableView.h"

#include "menu/SymbolBadge.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "platform/look/Sentence.h"
#include "views/CapsuleButton.h"
#include "views/TextStyles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace marbletray {
namespace {
constexpr int updatePanelPadding = 24;

// An empty `std::function` throws when called; this check lets a caller leave a callback out.
void run(const std::function<void()>& action)
{
    if (action) {
        action();
    }
}
} // namespace

UpdateAvailableView::UpdateAvailableView(const QString& remoteVersion, const QString& currentVersion,
                                         bool showSkip, std::function<void()> onDownload,
                                         std::function<void()> onLater, std::function<void()> onSkip,
                                         QWidget* parent)
    : QWidget(parent)
    , m_remoteVersion(remoteVersion)
    , m_currentVersion(currentVersion)
    , m_showSkip(showSkip)
    , m_onDownload(std::move(onDownload))
    , m_onLater(std::move(onLater))
    , m_onSkip(std::move(onSkip))
{
    setObjectName(QStringLiteral("updateAvailableView"));
    setFixedWidth(panelWidth);
    // A plain QWidget takes no keyboard focus by default; with this policy it can get it by Tab or
    // click, and so receive the keys that `keyPressEvent` handles.
    setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(updatePanelPadding, updatePanelPadding, updatePanelPadding,
                               updatePanelPadding);
    layout->setSpacing(16);

    layout->addWidget(new SymbolBadge(palette().color(QPalette::Highlight),
                                      QStringLiteral("arrow.down.app.fill"), 22, this),
                      0, Qt::AlignHCenter);

    // A nested layout keeps title and message 4 pixels apart, while the outer layout puts 16
    // between its blocks.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(Strings::text(QStringLiteral("update.available.title")), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont headline = font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    auto* message =
        new QLabel(Sentence::text("update.available.message %@ %@", remoteVersion, currentVersion), this);
    message->setObjectName(QStringLiteral("messageLabel"));
    // Without this QLabel guesses the format, and a version text that looks like markup would be
    // rendered as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    message->setFont(TextStyles::font(TextStyles::Style::Subheadline));
    message->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(message);
    layout->addLayout(texts);

    // The buttons take the callbacks from the members, because the constructor's parameters were
    // moved from in the initializer list.
    auto* later = new CapsuleButton(QStringLiteral("update.later"), {}, {}, false, false, m_onLater, this);
    later->setObjectName(QStringLiteral("laterCapsuleButton"));
    auto* download =
        new CapsuleButton(QStringLiteral("update.download"), {}, {}, true, false, m_onDownload, this);
    download->setObjectName(QStringLiteral("downloadCapsuleButton"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Equal stretches on both sides keep the pair of buttons centred in the fixed width.
    buttons->addStretch(1);
    buttons->addWidget(later);
    buttons->addWidget(download);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Without the link nothing in this view runs `m_onSkip`.
    if (showSkip) {
        auto* skip = new QPushButton(Strings::text(QStringLiteral("update.skip")), this);
        skip->setObjectName(QStringLiteral("skipPushButton"));
        skip->setFlat(true);
        skip->setCursor(Qt::PointingHandCursor);
        skip->setFont(TextStyles::font(TextStyles::Style::Caption));
        skip->setForegroundRole(QPalette::PlaceholderText);
        skip->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // Return belongs to Download: the link never becomes the dialog's default.
        skip->setAutoDefault(false);
        connect(skip, &QPushButton::clicked, this, [this] { run(m_onSkip); });
        layout->addWidget(skip, 0, Qt::AlignHCenter);
    }
}

void UpdateAvailableView::keyPressEvent(QKeyEvent* event)
{
    // Return is the default action and Escape the cancel action, each handled here once.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the numeric pad arrives with `KeypadModifier`, so it must be let through too; a
        // combination such as Ctrl+Return goes on to the base class instead.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            // The event is accepted before the callback runs, and neither it nor the view is
            // touched afterwards, since the callback may close the panel.
            event->accept();
            run(m_onDownload);
            return;
        }
        break;
    case Qt::Key_Escape:
        event->accept();
        run(m_onLater);
        return;
    default:
        break;
    }
    // QWidget ignores keys it does not handle, which passes them on to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace marbletray
