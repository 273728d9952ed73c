/*
 * Puts the update offer and the update alerts on screen without blocking the caller. At most one
 * offer panel is tracked, in `m_panel`, which also turns null by itself when the panel is
 * destroyed. Alerts are independent of it: they neither close the panel nor replace each other.
 */
#include "app/UpdatePanelPresenter.h"

#include "app/MenuBarManager.h"
#include "menu/AuxiliaryWindow.h"
#include "platform/desktop/PlainMessageBox.h"
#include "services/UpdateAvailableView.h"

#include <QMessageBox>

namespace marbletray {

void UpdatePanelPresenter::showUpdatePanel(Offer offer)
{
    // A new offer replaces the panel still open.
    closeUpdatePanel();
    auto* view = new UpdateAvailableView(offer.remoteVersion, offer.currentVersion, offer.showSkip,
                                         std::move(offer.onDownload), std::move(offer.onLater),
                                         std::move(offer.onSkip));
    AuxiliaryWindow* panel = MenuBarManager::makeFixedPopup(view);
    panel->setObjectName(QStringLiteral("updateWindow"));
    m_panel = panel;
    panel->show();
    MenuBarManager::activateApp(panel);
    view->setFocus();
}

void UpdatePanelPresenter::closeUpdatePanel()
{
    if (QWidget* panel = m_panel) {
        // Forgotten before closing, so that code run by the close already finds no open panel and
        // a nested call does nothing.
        m_panel = nullptr;
        panel->close();
    }
}

void UpdatePanelPresenter::showAlert(AlertStyle style, const QString& title, const QString& message,
                                     std::function<void()> dismissed)
{
    auto* box = new PlainMessageBox(
        style == AlertStyle::Warning ? QMessageBox::Warning : QMessageBox::Information, title, message);
    box->setObjectName(QStringLiteral("updateMessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [dismissed = std::move(dismissed)] {
        // The callback is optional; an empty one would throw if called.
        if (dismissed) {
            dismissed();
        }
    });
    box->open();
    MenuBarManager::activateApp(box);
}

} // namespace marbletray
