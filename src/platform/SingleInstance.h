#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

namespace marbletray {

/// One instance per user session: the first process listens on a local socket in
/// `$XDG_RUNTIME_DIR`; a later one hands its command line to it and exits.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    enum class Role
    {
        Primary,   ///< this process is the running instance and now listens
        Forwarded, ///< another instance is running and received the arguments
        Failed,    ///< neither listening nor forwarding worked (logged)
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The socket's path: `$XDG_RUNTIME_DIR/marbletray.socket` (a private folder of the
    /// temporary directory when the runtime folder is not set).
    static QString socketPath();

    /// Becomes the primary instance, or forwards `arguments` (the command line without the
    /// program name) to the running one.
    Role start(const QStringList& arguments);

Q_SIGNALS:
    /// A later process handed its command line to this, the primary, instance.
    void argumentsReceived(const QStringList& arguments);

private:
    QLocalServer* m_server = nullptr;
};

} // namespace marbletray
