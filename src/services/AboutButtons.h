#pragma once

class QPushButton;
class QWidget;

namespace marbletray {

/// The buttons the about sheet and the About tab share.
namespace AboutButtons {

/// The tip button ("tipPushButton"): the cup symbol on the tip colour. The caller connects it
/// to the donation page and sets its size policy.
QPushButton* tip(QWidget* parent);
/// The debug-mode switch ("debugModePushButton"): caption-sized, it toggles debug mode and
/// follows it, orange while it is on.
QPushButton* debugMode(QWidget* parent);

} // namespace AboutButtons
} // namespace marbletray
