#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace marbletray::test {

/// A copy of /sys/class/net in a folder of the test: interfaces with or without a `device`
/// link, a `bridge` folder, and their byte counters.
class NetFixture
{
public:
    explicit NetFixture(QString root)
        : m_root(std::move(root))
    {
        QDir().mkpath(m_root);
    }

    QString root() const { return m_root; }

    /// Adds (or rewrites) an interface; `physical` gives it a `device` link.
    void setInterface(const QString& name, quint64 rx, quint64 tx, bool physical = true,
                      bool bridge = false) const
    {
        const QString dir = m_root + QLatin1Char('/') + name;
        QDir().mkpath(dir + QStringLiteral("/statistics"));
        if (physical && !QFile::exists(dir + QStringLiteral("/device")))
            QFile::link(QStringLiteral("../../devices/pci0000:00/") + name, dir + QStringLiteral("/device"));
        if (bridge)
            QDir().mkpath(dir + QStringLiteral("/bridge"));
        write(dir + QStringLiteral("/statistics/rx_bytes"), QByteArray::number(rx) + '\n');
        write(dir + QStringLiteral("/statistics/tx_bytes"), QByteArray::number(tx) + '\n');
    }
    void setSpeed(const QString& name, const QByteArray& speed) const
    {
        QDir().mkpath(m_root + QLatin1Char('/') + name);
        write(m_root + QLatin1Char('/') + name + QStringLiteral("/speed"), speed);
    }
    void removeInterface(const QString& name) const
    {
        QDir(m_root + QLatin1Char('/') + name).removeRecursively();
    }

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    QString m_root;
};

} // namespace marbletray::test
