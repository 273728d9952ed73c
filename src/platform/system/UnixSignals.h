#pragma once

#include <QObject>

class QSocketNotifier;

namespace marbletray {

/// Turns SIGTERM and SIGINT into a Qt signal on the main thread (through a socket pair;
/// nothing but a write happens inside the handler). One instance per process at a time.
class UnixSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UnixSignals)

public:
    /// Installs the handlers and returns the object that reports them; nullptr (logged)
    /// when they cannot be installed.
    static UnixSignals* install(QObject* parent);
    /// Puts the previous handlers back; `install` may then be called again.
    ~UnixSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    explicit UnixSignals(QObject* parent);
    void onReadable();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace marbletray
