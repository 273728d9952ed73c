#include "settings/widgets/panels/WeatherPanel.h"

#include "platform/look/Palette.h"
#include "settings/widgets/WidgetPanels.h"
#include "settings/widgets/WidgetPreviews.h"
#include "settings/widgets/WidgetStyleCard.h"
#include "widgets/WeatherManager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace marbletray {

namespace {

constexpr int statusIconSize = 12;
constexpr int progressSize = 16;

} // namespace

WeatherPanel::WeatherPanel(WeatherManager& manager, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    QVBoxLayout* layout = WidgetPanelParts::column(this, "weatherPanel", "weather.subtitle");

    // How the place is found; "disabled" is the widget's switch, never offered here.
    m_locationRow = new QWidget(this);
    auto* locationLayout = new QHBoxLayout(m_locationRow);
    locationLayout->setContentsMargins(0, 0, 0, 0);
    auto* locationTitle = new QLabel(qtTrId("weather.locationLabel"), m_locationRow);
    locationTitle->setTextFormat(Qt::PlainText);
    locationLayout->addWidget(locationTitle);
    locationLayout->addStretch(1);
    m_mode = new QComboBox(m_locationRow);
    m_mode->setObjectName(QStringLiteral("locationModeComboBox"));
    m_mode->addItem(qtTrId("weather.modeAutomatic"),
                    QVariant::fromValue(int(WeatherLocationMode::Automatic)));
    m_mode->addItem(qtTrId("weather.modeManual"), QVariant::fromValue(int(WeatherLocationMode::Manual)));
    locationLayout->addWidget(m_mode);
    layout->addWidget(m_locationRow);

    m_cityRow = new QWidget(this);
    auto* cityLayout = new QHBoxLayout(m_cityRow);
    cityLayout->setContentsMargins(0, 0, 0, 0);
    cityLayout->setSpacing(6);
    m_city = new QLineEdit(m_cityRow);
    m_city->setObjectName(QStringLiteral("cityLineEdit"));
    m_city->setPlaceholderText(qtTrId("weather.cityPlaceholder"));
    cityLayout->addWidget(m_city, 1);
    m_progress = new QProgressBar(m_cityRow);
    m_progress->setObjectName(QStringLiteral("cityProgressBar"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(progressSize, progressSize);
    cityLayout->addWidget(m_progress);
    layout->addWidget(m_cityRow);

    m_status = new QWidget(this);
    m_status->setObjectName(QStringLiteral("statusWidget"));
    auto* statusLayout = new QHBoxLayout(m_status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusIcon = new QLabel(m_status);
    m_statusIcon->setObjectName(QStringLiteral("statusIconLabel"));
    statusLayout->addWidget(m_statusIcon);
    m_statusText = WidgetPanelParts::captionLabel("weather.locationPending", m_status);
    m_statusText->setObjectName(QStringLiteral("statusLabel"));
    statusLayout->addWidget(m_statusText, 1);
    m_chooseCity = new QPushButton(qtTrId("weather.chooseCity"), m_status);
    m_chooseCity->setObjectName(QStringLiteral("chooseCityPushButton"));
    m_chooseCity->setAutoDefault(false);
    statusLayout->addWidget(m_chooseCity, 0, Qt::AlignVCenter);
    layout->addWidget(m_status);

    m_styleSection = new QWidget(this);
    m_styleSection->setObjectName(QStringLiteral("styleWidget"));
    auto* styleLayout = new QVBoxLayout(m_styleSection);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    styleLayout->setSpacing(8);
    auto* styleTitle = new QLabel(qtTrId("weather.style"), m_styleSection);
    styleTitle->setTextFormat(Qt::PlainText);
    styleLayout->addWidget(styleTitle);
    for (WeatherDisplayStyle style : WidgetPreviews::weatherStyleOrder()) {
        styleLayout->addWidget(WidgetPreviews::weatherStyleCard(style, m_manager, m_styleSection));
    }
    layout->addWidget(m_styleSection);

    refresh();

    connect(m_mode, &QComboBox::activated, this, &WeatherPanel::chooseMode);
    // Return and leaving the field both end an edit: one signal, so Return commits once.
    // Queued: the field also loses focus when a service signal hides it, and the service is
    // not written from inside its own announcement.
    connect(m_city, &QLineEdit::editingFinished, this, &WeatherPanel::commitManualCity, Qt::QueuedConnection);
    connect(&m_manager, &WeatherManager::locationModeChanged, this, &WeatherPanel::refresh);
    connect(&m_manager, &WeatherManager::weatherDataChanged, this, &WeatherPanel::refresh);
    connect(&m_manager, &WeatherManager::lastLocationChanged, this, &WeatherPanel::refresh);
    connect(&m_manager, &WeatherManager::displayStyleChanged, this, &WeatherPanel::refresh);
    connect(&m_manager, &WeatherManager::isGeocodingCityChanged, this, &WeatherPanel::refresh);
    connect(&m_manager, &WeatherManager::isLocationUnavailableChanged, this, &WeatherPanel::refresh);
    connect(&m_manager, &WeatherManager::lastFetchFailedChanged, this, &WeatherPanel::refresh);
    connect(m_chooseCity, &QPushButton::clicked, this, &WeatherPanel::chooseCity);
    connect(&m_manager, &WeatherManager::manualCityChanged, this, &WeatherPanel::manualCityChanged);
}

QString WeatherPanel::trimmedCity(const QString& text)
{
    const auto isBlank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

void WeatherPanel::commitManualCity()
{
    const QString city = trimmedCity(m_city->text());
    // An unchanged city is no edit: nothing stored, no second lookup after Return.
    if (city == m_manager.manualCity())
        return;
    m_manager.setManualCity(city);
    // The field may lose focus because the mode just changed elsewhere: a city stored then
    // is kept for later, but looked up only in manual mode.
    if (!city.isEmpty() && m_manager.locationMode() == WeatherLocationMode::Manual)
        m_manager.geocodeAndFetch();
}

void WeatherPanel::showEvent(QShowEvent* event)
{
    // Opening the card or the detail shows the stored city.
    if (m_cityShown && !m_city->hasFocus())
        loadDraft();
    QWidget::showEvent(event);
}

void WeatherPanel::loadDraft()
{
    if (m_city->text() != m_manager.manualCity())
        m_city->setText(m_manager.manualCity());
}

void WeatherPanel::manualCityChanged()
{
    // The text being typed is the user's: an outside change waits until the field is left.
    if (!m_city->hasFocus())
        loadDraft();
}

void WeatherPanel::refresh()
{
    const bool enabled = m_manager.isEnabled();
    const WeatherLocationMode mode = m_manager.locationMode();
    m_locationRow->setVisible(enabled);
    {
        const QSignalBlocker blocker(m_mode);
        m_mode->setCurrentIndex(mode == WeatherLocationMode::Manual ? 1 : 0);
    }

    const bool manual = mode == WeatherLocationMode::Manual;
    if (manual && !m_cityShown && !m_city->hasFocus())
        loadDraft();
    m_cityShown = manual;
    m_cityRow->setVisible(manual);
    m_progress->setVisible(m_manager.isGeocodingCity());

    const bool pending = enabled && mode == WeatherLocationMode::Automatic && !m_manager.weatherData();
    // A typed city whose forecast could not be had (no network, a name no place has).
    const bool cityFailed = enabled && manual && !m_manager.weatherData() && m_manager.lastFetchFailed() &&
                            !m_manager.isGeocodingCity();
    m_status->setVisible(pending || cityFailed);
    if (cityFailed) {
        m_chooseCity->setVisible(false);
        m_statusText->setText(qtTrId("weather.cityFailed"));
        showStatusSymbol(QStringLiteral("exclamationmark.cloud"));
    }
    // Without a location service (or when it refuses) no location comes by waiting: say so,
    // and offer the way that works.
    const bool noLocation = pending && m_manager.isLocationUnavailable() && !m_manager.lastLocation();
    m_chooseCity->setVisible(noLocation);
    if (pending) {
        const bool located = m_manager.lastLocation().has_value();
        m_statusText->setText(qtTrId(located      ? "weather.unavailable"
                                     : noLocation ? "weather.locationUnavailable"
                                                  : "weather.locationPending"));
        showStatusSymbol(located ? QStringLiteral("exclamationmark.cloud") : QStringLiteral("location.slash"));
    }

    m_styleSection->setVisible(enabled);
}

void WeatherPanel::showStatusSymbol(const QString& symbol)
{
    m_statusIcon->setProperty("symbol", symbol);
    m_statusIcon->setPixmap(
        WidgetPanelParts::glyph(symbol, statusIconSize, Palette::system(Palette::SystemColor::Orange))
            .pixmap(statusIconSize, statusIconSize));
}

void WeatherPanel::chooseCity()
{
    m_manager.setLocationMode(WeatherLocationMode::Manual);
    m_city->setFocus(Qt::OtherFocusReason);
}

void WeatherPanel::chooseMode(int index)
{
    const auto mode = static_cast<WeatherLocationMode>(m_mode->itemData(index).toInt());
    // The service starts afresh on a mode change; the same mode again is left alone.
    if (mode == m_manager.locationMode())
        return;
    m_manager.setLocationMode(mode);
}

} // namespace marbletray
