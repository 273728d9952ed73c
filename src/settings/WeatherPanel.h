#pragma once

#include "platform/Workspace.h"
#include "widgets/WeatherData.h"

#include <QWidget>

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace marbletray {

class WeatherManager;
class WidgetStyleCard;

/// The weather widget's options: its caption; while the widget is on, how the place is
/// found (current location or a typed city), why automatic mode has no weather yet, and one
/// card per look of the menu row with a preview drawn from fixed sample values.
///
/// The city field holds the draft: Return or leaving the field commits it, once, and only a
/// changed city is stored. A lookup starts only while the mode is manual. A change of the
/// stored city from elsewhere never replaces the text of a focused field.
class WeatherPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WeatherPanel)

public:
    explicit WeatherPanel(WeatherManager& manager, QWidget* parent = nullptr);

    /// The observation every preview shows: 21° (14° to 24°), partly cloudy, by day, Paris.
    static const WeatherData& sampleWeather();
    /// The looks offered, in card order.
    static const std::vector<WeatherDisplayStyle>& styles();
    /// Whether a look paints its own background (the others get a faint backdrop).
    static bool weatherStyleHasBackground(WeatherDisplayStyle style);
    /// The city as committed: spaces and tabs trimmed from both ends, as the service trims.
    static QString trimmedCity(const QString& text);

    /// Applies the city draft to the service.
    void commitManualCity();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void loadDraft();
    void manualCityChanged();
    void chooseMode(int index);
    void chooseStyle(WeatherDisplayStyle style);

    WeatherManager& m_manager;
    // The previews' rows take no clicks; they need a workspace all the same.
    DesktopWorkspace m_previewWorkspace;
    QWidget* m_locationRow = nullptr;
    QComboBox* m_mode = nullptr;
    QWidget* m_cityRow = nullptr;
    QLineEdit* m_city = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_status = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_styleSection = nullptr;
    std::map<WeatherDisplayStyle, WidgetStyleCard*> m_cards;
    bool m_cityShown = false;
};

} // namespace marbletray
