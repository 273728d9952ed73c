#pragma once

#include "services/UpdatePresenter.h"

#include <QPointer>
#include <QWidget>

namespace marbletray {

/// The update checker's panel and alerts on screen: the offer in a fixed pop-up panel
/// under the pointer, the alerts in window-modal-free message boxes with plain text.
class UpdatePanelPresenter final : public UpdatePresenter
{
public:
    void showUpdatePanel(Offer offer) override;
    void closeUpdatePanel() override;
    bool isUpdatePanelOpen() const override { return !m_panel.isNull(); }
    void showAlert(AlertStyle style, const QString& title, const QString& message,
                   std::function<void()> dismissed) override;

    /// The open panel, or null.
    QWidget* panel() const { return m_panel; }

private:
    QPointer<QWidget> m_panel;
};

} // namespace marbletray
