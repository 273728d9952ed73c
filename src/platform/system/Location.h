#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace marbletray {

/// A place on Earth in degrees.
struct Coordinate
{
    double latitude = 0;
    double longitude = 0;
};

/// The machine's location, one fix at a time. Permission is a state: it is learnt from the
/// first request (the desktop's location service asks the user), and a denied or missing
/// service is reported as such, never as a wait that does not end. Main thread only.
class Location : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Location)

public:
    enum class Authorization
    {
        NotDetermined,
        Restricted, ///< no location service on this machine
        Denied,
        AuthorizedAlways,
        AuthorizedWhenInUse,
    };

    using QObject::QObject;
    ~Location() override = default;

    virtual Authorization authorizationStatus() const = 0;
    /// Asks for permission; `authorizationChanged` follows once the answer is known.
    virtual void requestWhenInUseAuthorization() = 0;
    /// Asks for one fix; `locationsUpdated` or `failed` follows.
    virtual void requestLocation() = 0;

Q_SIGNALS:
    /// New fixes, oldest first.
    void locationsUpdated(const QList<marbletray::Coordinate>& locations);
    /// A fix could not be made; `error` says why.
    void failed(const QString& error);
    void authorizationChanged();
};

} // namespace marbletray
