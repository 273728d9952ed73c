/*
 * Shows the tip question without blocking: `askForTip` returns while the box is still open, and
 * the answer arrives later through the callback. The box owns its buttons and the connection, and
 * deletes itself once closed.
 */
#include "app/TipAlertPresenter.h"

#include "app/MenuBarManager.h"
#include "platform/Strings.h"
#include "platform/desktop/PlainMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace marbletray {

void TipAlertPresenter::askForTip(std::function<void(Answer)> answer)
{
    auto* box = new PlainMessageBox(QMessageBox::Information, Strings::text(QStringLiteral("tip.title")),
                                    Strings::text(QStringLiteral("tip.message")));
    box->setObjectName(QStringLiteral("tipMessageBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* buy = box->addButton(Strings::text(QStringLiteral("tip.buy")), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(Strings::text(QStringLiteral("tip.later")), QMessageBox::RejectRole);
    QPushButton* never =
        box->addButton(Strings::text(QStringLiteral("tip.neverAgain")), QMessageBox::DestructiveRole);
    buy->setObjectName(QStringLiteral("buyPushButton"));
    later->setObjectName(QStringLiteral("laterPushButton"));
    never->setObjectName(QStringLiteral("neverAgainPushButton"));
    box->setDefaultButton(buy);
    // Deletion on close is deferred to the event loop, so the box and its buttons are still valid
    // while this handler compares pointers. `answer` is called without a check, so it must hold a
    // function.
    QObject::connect(box, &QMessageBox::finished, box, [box, buy, later, never, answer = std::move(answer)] {
        const QAbstractButton* clicked = box->clickedButton();
        // `None` remains when the box finishes without one of the three buttons as the clicked
        // one.
        Answer choice = Answer::None;
        if (clicked == buy) {
            choice = Answer::Buy;
        } else if (clicked == later) {
            choice = Answer::Later;
        } else if (clicked == never) {
            choice = Answer::NeverAgain;
        }
        answer(choice);
    });
    box->open();
    MenuBarManager::activateApp(box);
}

} // namespace marbletray
