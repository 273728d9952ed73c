#pragma once

#include "platform/desktop/DesktopApps.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace marbletray::test {

/// A desktop where nothing is set up, for a whole test program: no application takes any
/// address or file type but those the program names, and no terminal program is on PATH.
/// Fixed before GLib first reads the XDG variables (it reads them once, so a later
/// `TempEnvironment` does not move them): data/applications (XDG_DATA_HOME's),
/// config/mimeapps.list, empty system folders, bin/ as the whole PATH, and files/ for the
/// tests' own files. A program's subclass writes its entries and types in `writeEntries`.
class BareDesktop : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub :
             {"data/applications", "data/mime/packages", "config", "sysdata", "sysconfig", "bin", "files"})
            QDir(m_dir.path()).mkpath(QLatin1String(sub));
        // Found while PATH is still the machine's.
        m_mimeUpdater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_DATA_DIRS", path("sysdata").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("sysconfig").toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "X-Marbletray-Test");
        // Addresses go to the handlers of their schemes, never to a VFS module of the machine.
        qputenv("GIO_USE_VFS", "local");
        qputenv("PATH", path("bin").toUtf8());

        writeEntries();
        write("config/mimeapps.list", "[Default Applications]\n" + m_defaults);
        if (!m_types.isEmpty() && !m_mimeUpdater.isEmpty()) {
            write("data/mime/packages/marbletray-test.xml",
                  "<?xml version=\"1.0\"?>\n"
                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n" +
                      m_types + "</mime-info>\n");
            m_hasTypes = QProcess::execute(m_mimeUpdater, {path("data/mime")}) == 0;
        }
        // GLib fixes its idea of the folders now, before any test moves the variables.
        ASSERT_EQ(GioDesktopApps::applicationFolders(),
                  (QStringList{path("data/applications"), path("sysdata/applications")}));
        GioDesktopApps().find(QStringLiteral("marbletray-nothing.desktop"));
    }

    QString path(const char* relative) const { return m_dir.filePath(QLatin1String(relative)); }
    /// Whether the document types of `addType` are known (update-mime-database ran).
    bool hasTypes() const { return m_hasTypes; }

protected:
    /// Writes the program's entries and types.
    virtual void writeEntries() = 0;

    /// An application entry `id` in data/applications: `lines` after its [Desktop Entry] line.
    void addEntry(const char* id, const QByteArray& lines)
    {
        write((QByteArrayLiteral("data/applications/") + id).constData(), "[Desktop Entry]\n" + lines);
    }
    /// A document type known by its extension, opened by the entry `id`.
    void addType(const QByteArray& type, const QByteArray& extension, const QByteArray& id)
    {
        m_types += "  <mime-type type=\"" + type + "\">\n    <glob pattern=\"*." + extension +
                   "\"/>\n  </mime-type>\n";
        addHandler(type, id);
    }

    /// The entry `id` takes `type` (a document type or "x-scheme-handler/<scheme>").
    void addHandler(const QByteArray& type, const QByteArray& id) { m_defaults += type + '=' + id + '\n'; }

    void write(const char* relative, const QByteArray& bytes)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative;
        file.write(bytes);
    }

private:
    QTemporaryDir m_dir;
    QString m_mimeUpdater;
    QByteArray m_types;
    QByteArray m_defaults;
    bool m_hasTypes = false;
};

} // namespace marbletray::test
