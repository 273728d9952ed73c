#pragma once

#include "services/UpdatePresenter.h"

#include <functional>
#include <optional>
#include <vector>

namespace marbletray::test {

/// Records the panels and alerts of the update checker; alerts stay open until a test
/// dismisses them.
class FakeUpdatePresenter final : public UpdatePresenter
{
public:
    struct Alert
    {
        AlertStyle style;
        QString title;
        QString message;
        std::function<void()> dismissed;
    };

    void showUpdatePanel(Offer offer) override
    {
        offers.push_back(std::move(offer));
        openIndex = offers.size() - 1;
    }
    void closeUpdatePanel() override
    {
        ++closes;
        openIndex.reset();
    }
    bool isUpdatePanelOpen() const override { return openIndex.has_value(); }
    /// The open panel's offer (kept alive after closing, so its actions may close it).
    Offer& openPanel() { return offers.at(*openIndex); }
    void showAlert(AlertStyle style, const QString& title, const QString& message,
                   std::function<void()> dismissed) override
    {
        alerts.push_back(Alert{style, title, message, std::move(dismissed)});
    }
    /// Closes the latest alert as the user would.
    void dismissLastAlert()
    {
        if (!alerts.empty() && alerts.back().dismissed) {
            auto dismissed = std::move(alerts.back().dismissed);
            alerts.back().dismissed = nullptr;
            dismissed();
        }
    }

    std::vector<Offer> offers;
    std::optional<size_t> openIndex;
    std::vector<Alert> alerts;
    int closes = 0;
};

} // namespace marbletray::test
