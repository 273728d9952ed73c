#pragma once

#include <functional>

namespace marbletray {

/// Asks the user for a tip: the application shows an alert, tests answer it. Main thread only.
class TipPresenter
{
public:
    enum class Answer
    {
        Buy,        ///< "tip.buy": the donation page opens
        Later,      ///< "tip.later": asked again in 90 days
        NeverAgain, ///< "tip.neverAgain"
        None,       ///< closed some other way
    };

    virtual ~TipPresenter() = default;

    /// Brings the program forward and shows the tip alert ("tip.title", "tip.message", the
    /// three buttons in that order, the first the default); returns at once. `answer` runs
    /// once, with the user's choice.
    virtual void askForTip(std::function<void(Answer)> answer) = 0;
};

} // namespace marbletray
