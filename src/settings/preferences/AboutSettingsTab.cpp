#include "settings/preferences/AboutSettingsTab.h"

#include "platform/Strings.h"
#include "platform/desktop/Workspace.h"
#include "platform/look/Palette.h"
#include "platform/look/Sentence.h"
#include "platform/look/Symbols.h"
#include "services/AboutButtons.h"
#include "services/InfoView.h"
#include "services/TipManager.h"
#include "services/UpdateManager.h"
#include "settings/preferences/PreferencesForm.h"
#include "views/TextStyles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace marbletray {
namespace {

constexpr int appIconSize = 96;

QLabel* plainLabel(const QString& text, QWidget* parent, TextStyles::Style style, bool secondary)
{
    if (secondary) {
        return TextStyles::secondaryLabel(text, style, parent);
    }
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(style, label->font()));
    return label;
}

} // namespace

AboutSettingsTab::Options AboutSettingsTab::configured()
{
    const UpdateManager& updates = UpdateManager::shared();
    return {updates.currentVersion(), InfoView::Options::configured().webSite,
            TipManager::shared().hasTipURL()};
}

AboutSettingsTab::AboutSettingsTab(Workspace& workspace, std::function<void()> openTip,
                                   const Options& options, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_openTip(std::move(openTip))
    , m_options(options)
{
    setObjectName(QStringLiteral("aboutSettingsTab"));
    QVBoxLayout* stack = PreferencesForm::scrollingColumn(this, QMargins(20, 20, 20, 20), 24);
    QWidget* content = stack->parentWidget();

    // Identity.
    auto* identity = new QVBoxLayout;
    identity->setSpacing(8);
    identity->setContentsMargins(0, 12, 0, 0);
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("appIconLabel"));
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull()) {
        appIcon = QIcon::fromTheme(QStringLiteral("marbletray"));
    }
    icon->setPixmap(appIcon.isNull() ? QPixmap::fromImage(Symbols::image(
                                           QStringLiteral("link.circle.fill"), appIconSize,
                                           palette().color(QPalette::Highlight), devicePixelRatioF()))
                                     : appIcon.pixmap(appIconSize, appIconSize));
    icon->setFixedSize(appIconSize, appIconSize);
    icon->setScaledContents(true);
    identity->addWidget(icon, 0, Qt::AlignHCenter);
    auto* name =
        plainLabel(Strings::text(QStringLiteral("MarbleTray")), content, TextStyles::Style::Title2, false);
    name->setObjectName(QStringLiteral("appNameLabel"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    identity->addWidget(name, 0, Qt::AlignHCenter);
    auto* version = plainLabel(
        Sentence::text("about.version %@", OwnWords(InfoView::displayedVersion(m_options.version))), content,
        TextStyles::Style::Caption, true);
    version->setObjectName(QStringLiteral("versionLabel"));
    identity->addWidget(version, 0, Qt::AlignHCenter);
    stack->addLayout(identity);

    // Tip.
    if (m_openTip && m_options.hasTip) {
        auto* tipRow = new QHBoxLayout;
        tipRow->setSpacing(14);
        auto* subtitle = plainLabel(Strings::text(QStringLiteral("tip.subtitle")), content,
                                    TextStyles::Style::Caption, true);
        subtitle->setWordWrap(true);
        tipRow->addWidget(subtitle, 1);
        tipRow->addSpacing(8);
        auto* tip = AboutButtons::tip(content);
        tip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(tip, &QPushButton::clicked, this, [this] { m_openTip(); });
        tipRow->addWidget(tip);
        stack->addLayout(tipRow);
    }

    // Notice.
    auto* notice = new QVBoxLayout;
    notice->setSpacing(6);
    auto* copyright = plainLabel(Strings::text(QStringLiteral("about.copyright")), content,
                                 TextStyles::Style::Caption, true);
    copyright->setObjectName(QStringLiteral("copyrightLabel"));
    notice->addWidget(copyright, 0, Qt::AlignHCenter);
    if (InfoView::isUsableAddress(m_options.webSite)) {
        auto* site = new QToolButton(content);
        site->setObjectName(QStringLiteral("webSiteToolButton"));
        site->setAutoRaise(true);
        site->setCursor(Qt::PointingHandCursor);
        site->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        const QFont caption = TextStyles::font(TextStyles::Style::Caption, font());
        site->setFont(caption);
        const int size = QFontMetrics(caption).height();
        site->setIconSize(QSize(size, size));
        site->setIcon(QIcon(QPixmap::fromImage(Symbols::image(
            QStringLiteral("globe"), size, palette().color(QPalette::Link), devicePixelRatioF()))));
        site->setText(m_options.webSite.host());
        connect(site, &QToolButton::clicked, this, [this] { m_workspace.openAsync(m_options.webSite); });
        notice->addWidget(site, 0, Qt::AlignHCenter);
    }
    stack->addLayout(notice);

    // Debug mode.
    stack->addWidget(AboutButtons::debugMode(content), 0, Qt::AlignHCenter);
    stack->addStretch(1);
    stack->addSpacing(8);
}

} // namespace marbletray
