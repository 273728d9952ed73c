/*
 * Shows a small form for naming a Wi-Fi access point and reports the outcome through two
 * callbacks. The buttons and the keyboard reach the same two ends: saving passes through save(),
 * which hands over the field's text, and cancelling calls the cancel callback directly. The form
 * stores nothing and does not close itself; both are left to its owner.
 */
#include "menu/WiFiAPNameView.h"

#include "menu/SymbolBadge.h"
#include "platform/Strings.h"
#include "platform/look/Palette.h"
#include "views/CapsuleButton.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace marbletray {
namespace {

constexpr int apNamePadding = 22;

// The parent owns the returned label, so the caller only has to place it in a layout. Plain text
// is set because the strings come from outside, and a label could otherwise take them for markup.
QLabel* secondaryLabel(const QString& text, const QFont& font, const char* objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::secondaryLabel());
    label->setPalette(palette);
    return label;
}

} // namespace

WiFiAPNameView::WiFiAPNameView(const QString& bssid, const std::optional<QString>& details,
                               const QString& initialName, std::function<void(const QString&)> onSave,
                               std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_bssid(bssid)
    , m_onSave(std::move(onSave))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("wifiAPNameView"));
    setFixedWidth(panelWidth);
    // A child widget paints no background by default, and what lies behind the form would show
    // through.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(apNamePadding, apNamePadding, apNamePadding, apNamePadding);
    layout->setSpacing(18);

    auto* title = new QLabel(Strings::text(QStringLiteral("wifi.apNameTitle")), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont headline = font();
    headline.setWeight(QFont::DemiBold);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);

    QFont small = font();
    small.setPixelSize(11);
    // A fixed-width font gives each character of the identifier the same room, which makes two of
    // them easy to compare.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(secondaryLabel(bssid, mono, "bssidLabel", this));
    // Without details the line is left out altogether and takes no space. An empty string still
    // counts as details and gets its label.
    if (details) {
        titles->addWidget(secondaryLabel(*details, small, "detailsLabel", this));
    }
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolBadge(Palette::system(Palette::SystemColor::Cyan),
                                      QStringLiteral("antenna.radiowaves.left.and.right"), 18, this),
                      0, Qt::AlignVCenter);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    m_nameField = new QLineEdit(initialName, this);
    m_nameField->setObjectName(QStringLiteral("nameLineEdit"));
    m_nameField->setPlaceholderText(Strings::text(QStringLiteral("wifi.apNamePlaceholder")));
    // Return reaches `keyPressEvent` from the field too (a line edit passes it on after
    // `returnPressed`): saving there alone saves once.
    layout->addWidget(m_nameField);

    // Uses the member and not the onCancel parameter, which the initialiser list has already moved
    // from.
    auto* cancel = new CapsuleButton(QStringLiteral("sheet.cancel"), {}, {}, false, false, m_onCancel, this);
    cancel->setObjectName(QStringLiteral("cancelCapsuleButton"));
    auto* saveButton = new CapsuleButton(
        QStringLiteral("sheet.save"), {}, Palette::system(Palette::SystemColor::Cyan), true, false,
        [this] { save(); }, this);
    saveButton->setObjectName(QStringLiteral("saveCapsuleButton"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The stretch takes up the spare width and keeps both buttons at the trailing edge.
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);

    // Giving the form the focus puts the cursor in the name field, so typing can start at once.
    setFocusProxy(m_nameField);
}

QString WiFiAPNameView::name() const
{
    return m_nameField->text();
}

void WiFiAPNameView::save()
{
    if (m_onSave) {
        // The text goes out exactly as typed, neither trimmed nor checked, so the callback must be
        // ready for an empty name.
        m_onSave(m_nameField->text());
    }
}

void WiFiAPNameView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        save();
        // Returning without the base class leaves the event accepted, so a surrounding window does
        // not act on the same Return.
        return;
    case Qt::Key_Escape:
        if (m_onCancel) {
            m_onCancel();
        }
        return;
    default:
        // Other keys are left to the base class, which lets the parent widget have those it does
        // not use.
        QWidget::keyPressEvent(event);
    }
}

} // namespace marbletray
