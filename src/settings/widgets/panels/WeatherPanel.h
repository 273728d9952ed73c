#pragma once

#include "widgets/WeatherData.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QProgressBar;

namespace marbletray {

class WeatherManager;

/// The weather widget's options: its caption; while the widget is on, how the place is
/// found (current location or a typed city), why automatic mode has no weather yet (with a
/// way to a typed city when the location cannot be had), and one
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

    /// The city as committed: spaces and tabs trimmed from both ends, as the service trims.
    static QString trimmedCity(const QString& text);

    /// Applies the city draft to the service.
    void commitManualCity();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStatusSymbol(const QString& symbol);
    void refresh();
    void loadDraft();
    void manualCityChanged();
    void chooseMode(int index);
    /// Switches to a typed city and puts the cursor in its field.
    void chooseCity();

    WeatherManager& m_manager;
    QWidget* m_locationRow = nullptr;
    QComboBox* m_mode = nullptr;
    QWidget* m_cityRow = nullptr;
    QLineEdit* m_city = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_status = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_chooseCity = nullptr;
    QWidget* m_styleSection = nullptr;
    bool m_cityShown = false;
};

} // namespace marbletray
