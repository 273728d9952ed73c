#pragma once

#include "services/TipPresenter.h"

namespace marbletray {

/// The tip alert on screen: a message box with Buy, Later and Never again.
class TipAlertPresenter final : public TipPresenter
{
public:
    void askForTip(std::function<void(Answer)> answer) override;
};

} // namespace marbletray
