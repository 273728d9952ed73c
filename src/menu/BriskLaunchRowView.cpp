#include "menu/BriskLaunchRowView.h"

#include "launch/BriskLaunchManager.h"
#include "menu/BriskLaunchIconButton.h"
#include "menu/BriskLaunchIconImage.h"
#include "menu/MenuRowHost.h"
#include "platform/desktop/LinkOpener.h"

#include <QHBoxLayout>
#include <QPainter>

namespace marbletray {

namespace {
constexpr int outerPadding = 6;
} // namespace

BriskLaunchRowView::BriskLaunchRowView(const std::vector<BriskLaunchApp>& apps, BriskLaunchManager& manager,
                                       MenuIconCache* cache, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("briskLaunchRowView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(outerPadding + 8, 1, outerPadding + 8, 1);
    layout->setSpacing(2);
    const QColor primary = palette().color(QPalette::WindowText);
    for (const BriskLaunchApp& app : apps) {
        const QPixmap picture = BriskLaunchIconImage::pixmap(app, BriskLaunchIconButton::pictureSide,
                                                             devicePixelRatioF(), primary, manager, cache);
        auto* button = new BriskLaunchIconButton(app.id, app.name, picture, this);
        button->setObjectName(QStringLiteral("slot%1BriskLaunchIconButton").arg(m_buttons.size()));
        connect(button, &BriskLaunchIconButton::clicked, this, [this, id = app.id] { launch(id); });
        layout->addWidget(button, 1);
        m_buttons.push_back(button);
    }
}

QSize BriskLaunchRowView::sizeHint() const
{
    return {MenuRowHost::rowWidth, rowHeight};
}

void BriskLaunchRowView::launch(const QUuid& slotId)
{
    // The slots may have changed under the open menu: the click names its slot by id.
    const BriskLaunchManager::Slots& slots = m_manager.apps();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i] && slots[i]->id == slotId) {
            // As a link's click: the menu goes, and a slot that cannot start says so in a
            // window of its own, since the menu it was clicked in is gone.
            MenuRowHost::closeMenus(this);
            m_manager.launchApp(int(i), [name = slots[i]->name](const OpenFailure& failure) {
                LinkOpener::showOpenFailed(name, failure, nullptr);
            });
            return;
        }
    }
}

void BriskLaunchRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MenuRowHost::primary(this, 0.05));
    const QRectF capsule = QRectF(rect()).adjusted(outerPadding, 0, -outerPadding, 0);
    if (capsule.width() > 0)
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

} // namespace marbletray
