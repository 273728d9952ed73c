#pragma once

#include "platform/desktop/DesktopApps.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace marbletray::test {

/// The application folders of a whole test program, fixed before GLib first reads the XDG
/// variables (it reads them once): data/applications (XDG_DATA_HOME's) with a vendor/
/// folder, sysdata/applications (XDG_DATA_DIRS'), and files/ outside both, holding a 16-px
/// icon. A program's subclass writes its entries in `writeEntries`.
class ApplicationFolders : public ::testing::Environment
{
public:
    explicit ApplicationFolders(QColor iconColor)
        : m_iconColor(iconColor)
    {}

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub : {"data/applications/vendor", "sysdata/applications", "files"})
            QDir(m_dir.path()).mkpath(QLatin1String(sub));
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_DATA_DIRS", path("sysdata").toUtf8());

        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(m_iconColor);
        ASSERT_TRUE(image.save(iconPath()));
        writeEntries(MARBLETRAY_RECORD_ARGS);
    }

    QString path(const char* relative) const { return m_dir.filePath(QLatin1String(relative)); }
    QString iconPath() const { return path("files/icon.png"); }

protected:
    /// Writes the program's entries; `recorder` is the program that records its arguments.
    virtual void writeEntries(const QByteArray& recorder) = 0;

    void write(const char* relative, const QByteArray& bytes)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative;
        file.write(bytes);
    }

private:
    QColor m_iconColor;
    QTemporaryDir m_dir;
};

} // namespace marbletray::test
