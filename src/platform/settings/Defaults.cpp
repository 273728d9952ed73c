/*
 * Holds the settings as a map in memory and carries them to and from one JSON file. A change to
 * the map marks it dirty and starts a single-shot timer; when that fires, a numbered snapshot goes
 * to the writer, and its outcome comes back through the event loop to be matched by number. The
 * constructor loads the file, and content that cannot be read is moved or copied aside before
 * anything is written in its place. If that fails, m_writesBlocked stays set for the life of the
 * object and no snapshot is submitted. The members need no lock, since they are used on the
 * object's own thread.
 */
#include "platform/settings/Defaults.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"
#include "platform/OwnTemporaryFile.h"
#include "platform/Timings.h"
#include "platform/settings/SettingsDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <memory>

namespace marbletray {
namespace {

static const Log defaultsLog("Defaults");

// Returns the holder by reference, so that instance() can fill it and resetForTesting() can empty
// it.
std::unique_ptr<Defaults>& sharedDefaults()
{
    static std::unique_ptr<Defaults> instance;
    return instance;
}

// Brings a value to its stored form (qint64, double, UTC date, QVariantList, QVariantMap…).
// Returns an invalid QVariant and a reason when the value cannot be stored.
QVariant normalized(const QVariant& value, QString& why, int depth)
{
    // Each list or map adds one to depth, so this also bounds the recursion.
    if (depth > SettingsDocument::maxDepth) {
        why = QStringLiteral("nested too deeply");
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QVariant(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
        // No range check is needed here: the largest 32-bit value, 4294967295, fits a qint64.
        return QVariant(static_cast<qint64>(value.toULongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // 9223372036854775807 is still stored; one more would turn negative in the cast, so it is
        // refused.
        if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            why = QStringLiteral("integer out of range");
            return {};
        }
        return QVariant(static_cast<qint64>(n));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // JSON has no form for NaN or infinity.
        if (!std::isfinite(d)) {
            why = QStringLiteral("number is not finite");
            return {};
        }
        return QVariant(d);
    }
    case QMetaType::QString:
        return value;
    case QMetaType::QByteArray:
        return value;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) {
            why = QStringLiteral("invalid date");
            return {};
        }
        // The file could not say it, and would not read back.
        if (!SettingsDocument::isWritableDate(date)) {
            why = QStringLiteral("date outside the years 1 to 9999 in UTC");
            return {};
        }
        // With one zone for all stored dates, the value read in this run is the same as after a
        // restart.
        return QVariant(date.toUTC());
    }
    case QMetaType::QStringList: {
        QVariantList list;
        const QStringList strings = value.toStringList();
        list.reserve(strings.size());
        for (const QString& s : strings) {
            list.append(QVariant(s));
        }
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        const QVariantList source = value.toList();
        list.reserve(source.size());
        for (const QVariant& item : source) {
            // One item that cannot be stored refuses the whole list, and `why` keeps the innermost
            // reason.
            QVariant n = normalized(item, why, depth + 1);
            if (!n.isValid()) {
                return {};
            }
            list.append(std::move(n));
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        // A hash becomes a sorted map here, which sameValue relies on to walk two maps side by
        // side.
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            QVariant n = normalized(it.value(), why, depth + 1);
            if (!n.isValid()) {
                return {};
            }
            map.insert(it.key(), std::move(n));
        }
        // Such a dictionary would read back as bytes or a date.
        if (map.size() == 1 && map.first().typeId() == QMetaType::QString &&
            (map.firstKey() == QLatin1String(SettingsDocument::dataKey) ||
             map.firstKey() == QLatin1String(SettingsDocument::dateKey))) {
            why = QStringLiteral("a dictionary whose only member is a string named \"%1\" is reserved")
                      .arg(map.firstKey());
            return {};
        }
        return QVariant(map);
    }
    // A DeferredBytes ends here too, so setDeferredData() is its only way into the map. It can
    // therefore only be a top-level value, which is the one place value() looks for it.
    default:
        why = QStringLiteral("unsupported type %1").arg(QString::fromLatin1(value.metaType().name()));
        return {};
    }
}

// Equality of stored forms: same type and same value (QVariant's own == would call 1 and 1.0 equal).
bool sameValue(const QVariant& a, const QVariant& b)
{
    // A stored DeferredBytes differs in type from any normalized value, so comparing never runs
    // its maker.
    if (a.typeId() != b.typeId()) {
        return false;
    }
    switch (a.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size()) {
            return false;
        }
        for (qsizetype i = 0; i < la.size(); ++i) {
            if (!sameValue(la.at(i), lb.at(i))) {
                return false;
            }
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.size() != mb.size()) {
            return false;
        }
        // Both maps are sorted by key, so equal maps give equal keys at each step. The size check
        // above keeps `ib` from running past its end.
        for (auto ia = ma.cbegin(), ib = mb.cbegin(); ia != ma.cend(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value())) {
                return false;
            }
        }
        return true;
    }
    case QMetaType::QDateTime:
        return a.toDateTime() == b.toDateTime(); // compares instants
    default:
        return a == b;
    }
}

} // namespace

Defaults& Defaults::instance()
{
    auto& shared = sharedDefaults();
    if (!shared) {
        shared = std::make_unique<Defaults>(defaultFilePath());
        // The hook is set only when the instance is made, so the application object must exist by
        // then for quitting to trigger the flush. With the instance as context, the connection
        // goes when resetForTesting() drops it.
        if (auto* app = QCoreApplication::instance()) {
            connect(app, &QCoreApplication::aboutToQuit, shared.get(), [d = shared.get()] { d->flush(); });
        }
    }
    return *shared;
}

void Defaults::resetForTesting()
{
    // The destructor flushes.
    sharedDefaults().reset();
}

Defaults::Defaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    // load() below may already start this timer, when it has left out unreadable values and the
    // file has to be rewritten.
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] {
        if (m_dirty && !m_writesBlocked) {
            submit();
        }
    });
    // Outcomes come back to this thread; a pending one goes with this object.
    m_writer = std::make_unique<SettingsWriter>(m_filePath, [this](SettingsWriter::Outcome outcome) {
        // The outcome is copied into the queued call, so settle() runs from the event loop and not
        // inside the writer's callback.
        QMetaObject::invokeMethod(
            this, [this, outcome] { settle(outcome); }, Qt::QueuedConnection);
    });
    load();
}

Defaults::~Defaults()
{
    // The flush needs the map and the writer, so it has to run before the members are destroyed.
    // It settles the last outcome itself, as a queued one would no longer be delivered.
    flush();
}

QString Defaults::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules ignore an empty or relative value.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    // Folds a doubled slash: a base of "/cfg/" gives "/cfg/marbletray/defaults.json".
    return QDir::cleanPath(base + QStringLiteral("/marbletray/defaults.json"));
}

bool Defaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

QStringList Defaults::keys() const
{
    return m_values.keys();
}

QVariant Defaults::value(const QString& key) const
{
    const QVariant v = m_values.value(key);
    // A read before the writer has got to this value runs the maker on the calling thread. The
    // copy shares its result with the one in the map, so the bytes are made once for both.
    if (v.typeId() == qMetaTypeId<DeferredBytes>()) {
        return QVariant(v.value<DeferredBytes>().bytes());
    }
    return v;
}

std::optional<bool> Defaults::boolValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    // The typed reads test the exact stored type, because QVariant's own conversions would turn a
    // string or a number into a bool. An absent key gives an invalid QVariant, which fails the
    // same test.
    if (v.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<qint64> Defaults::intValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    // A stored 3.0 is a double and answers nullopt here, even though it is a whole number.
    if (v.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return v.toLongLong();
}

std::optional<double> Defaults::doubleValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() == QMetaType::Double) {
        return v.toDouble();
    }
    if (v.typeId() == QMetaType::LongLong) {
        // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
        return static_cast<double>(v.toLongLong());
    }
    return std::nullopt;
}

std::optional<QString> Defaults::stringValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<QByteArray> Defaults::dataValue(const QString& key) const
{
    // Goes through value(), unlike the other typed reads, so that deferred bytes arrive as a
    // QByteArray.
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return v.toByteArray();
}

std::optional<QDateTime> Defaults::dateValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QDateTime) {
        return std::nullopt;
    }
    return v.toDateTime();
}

std::optional<QVariantList> Defaults::arrayValue(const QString& key) const
{
    // A QStringList that was set is found here, as setValue() stores it as a list of strings.
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    return v.toList();
}

std::optional<QVariantMap> Defaults::dictValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return v.toMap();
}

void Defaults::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    QString why;
    // Normalizing comes before the comparison, so an int 5 set over a stored qint64 5 is no
    // change.
    QVariant stored = normalized(value, why, 0);
    // A refused value leaves the one stored before in place, and no signal is sent.
    if (!stored.isValid()) {
        defaultsLog.error("Refused to store the value of %{public}s: %{public}s", key, why);
        return;
    }
    // constFind and cend do not detach: the map may be shared with the writer's snapshot, and a
    // mere lookup must not copy it.
    const auto existing = m_values.constFind(key);
    if (existing != m_values.cend() && sameValue(existing.value(), stored)) {
        return;
    }
    m_values.insert(key, std::move(stored));
    m_dirty = true;
    scheduleWrite();
    // Emitted last, so a slot that reads the key or asks hasPendingWrite() sees the new state.
    Q_EMIT valueChanged(key);
}

void Defaults::setDeferredData(const QString& key, std::function<QByteArray()> make)
{
    // The value replaced may hold the last encoding of a large document (the link tree, saved
    // at every edit): it is let go on a worker, not freed here.
    QVariant previous = m_values.value(key);
    // No comparison with the old value, since that would mean making the bytes now, on this
    // thread.
    m_values.insert(key, QVariant::fromValue(DeferredBytes(std::move(make))));
    if (previous.isValid()) {
        Dispatch::letGo(std::move(previous));
    }
    m_dirty = true;
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

void Defaults::remove(const QString& key)
{
    if (m_values.remove(key) == 0) {
        return;
    }
    m_dirty = true;
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

void Defaults::scheduleWrite()
{
    // A running timer is not restarted: a steady stream of changes would otherwise put off the
    // write without end. While writes are blocked, m_dirty stays set, which lets flush() report
    // the loss.
    if (m_writesBlocked || m_writeTimer.isActive()) {
        return;
    }
    m_writeTimer.start(Timings::current().defaultsWriteDelayMs);
}

void Defaults::submit()
{
    // flush() can get here before the timer fires; stopping it avoids a second wake-up for the
    // same changes.
    m_writeTimer.stop();
    // The map is shared, not copied: a later change here detaches it from the writer's copy.
    m_writer->submit(++m_submitted, m_values);
    // From here until the outcome is settled, hasPendingWrite() stays true through m_settled <
    // m_submitted.
    m_dirty = false;
}

void Defaults::settle(SettingsWriter::Outcome outcome)
{
    // When flush() settles generation 5 itself, the queued call for 5 still arrives later and ends
    // here.
    if (outcome.generation <= m_settled) {
        return; // known already (a flush waited for it)
    }
    m_settled = outcome.generation;
    // Both answers are taken before the fields change, so the signal is sent only on a real
    // difference: a second failure with the same reason is silent, one with a new reason is not.
    const bool saved = savesChanges();
    const QString failure = writeFailure();
    m_lastWriteFailed = !outcome.ok;
    m_writeFailure = outcome.ok ? QString() : outcome.reason;
    if (savesChanges() != saved || writeFailure() != failure) {
        Q_EMIT savingChanged();
    }
    // Each snapshot is the whole document, so if 3 fails after 4 was submitted, 4 carries the same
    // changes and nothing has to be marked again.
    if (!outcome.ok && outcome.generation == m_submitted) {
        // Nothing newer is on its way: the changes stay pending until the next write.
        m_dirty = true;
    }
}

bool Defaults::flush()
{
    m_writeTimer.stop();
    if (m_writesBlocked) {
        if (!m_dirty) {
            return true;
        }
        // flush() may be called several times while writes are blocked; the loss is logged once.
        if (!m_blockReported) {
            m_blockReported = true;
            defaultsLog.error("Settings changes kept in memory only: %{public}s could not be set aside",
                              m_filePath);
        }
        return false;
    }
    if (m_dirty) {
        submit();
    }
    // The queued outcome cannot be delivered while this thread waits, so it is taken straight from
    // the writer. After a failure settle() sets m_dirty again, and the next flush() submits anew.
    if (const std::optional<SettingsWriter::Outcome> outcome = m_writer->waitUntilIdle()) {
        settle(*outcome);
    }
    return !m_dirty && !m_lastWriteFailed;
}

void Defaults::load()
{
    removeInterruptedWrites();
    const QFileInfo info(m_filePath);
    // exists() follows links, so a dangling link looks absent. It must not pass for a first start,
    // and the second test sends it on to the block below.
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    if (!info.isFile()) {
        // Not something we can read or set aside safely (a folder, a dangling link…).
        m_writesBlocked = true;
        defaultsLog.error(
            "The settings path %{public}s is not a readable file; settings are kept in memory only",
            m_filePath);
        return;
    }

    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        setAsideUnreadable(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading broke off, and a part of the file must not
    // be judged as the whole.
    if (file.error() != QFileDevice::NoError) {
        // Copied first, because close() resets the error string.
        const QString reason = file.errorString();
        file.close();
        setAsideUnreadable(reason);
        return;
    }
    file.close();

    QVariantMap values;
    QString error;
    std::vector<SettingsDocument::LeftOut> leftOut;
    // Fails only when the whole is not a JSON object; single unreadable values come back in
    // leftOut and the rest still loads.
    if (!SettingsDocument::deserialize(bytes, values, error, &leftOut)) {
        setAsideUnreadable(error);
        return;
    }
    m_values = std::move(values);
    if (!leftOut.empty()) {
        keepUnreadableValuesAside(bytes, leftOut);
    }
}

void Defaults::removeInterruptedWrites()
{
    // Only the running instance writes the settings: a temporary file of ours found now
    // was left by a write killed before its rename. Files named like it by others stay
    // (the names Qt's atomic writes once gave are no proof of being ours: "defaults.json.backup").
    const QFileInfo entry(m_filePath);
    // For a link that resolves, the search is in the folder of its target and under the target's
    // name. canonicalFilePath() is empty for a dangling link, and then the path itself is used.
    const QFileInfo info(entry.isSymLink() && !entry.canonicalFilePath().isEmpty() ? entry.canonicalFilePath()
                                                                                   : m_filePath);
    OwnTemporaryFile::removeLeftovers(info.absolutePath(), info.fileName(), 0);
}

void Defaults::keepUnreadableValuesAside(const QByteArray& bytes,
                                         const std::vector<SettingsDocument::LeftOut>& leftOut)
{
    for (const SettingsDocument::LeftOut& value : leftOut) {
        defaultsLog.error("Left out the unreadable value of \"%{public}s\" in %{public}s: %{public}s",
                          value.key, m_filePath, value.reason);
    }
    const std::optional<QString> copy = freeAsideName();
    FileWriter::Options options;
    // Never over a file of that name, whoever made it since the name was found free.
    options.existing = FileWriter::Existing::Keep;
    // The copy holds the original bytes, not a new serialization, so the values left out of
    // m_values survive in it. Only once it is written may the file be replaced.
    if (!copy || !FileWriter::write(*copy, bytes, options).ok()) {
        // Writing would lose the unreadable values for good.
        m_writesBlocked = true;
        defaultsLog.error(
            "The settings file %{public}s could not be copied aside; settings are kept in memory only",
            m_filePath);
        return;
    }
    defaultsLog.error("The settings file %{public}s has unreadable values; it is kept as %{public}s and its "
                      "readable values are written back",
                      m_filePath, *copy);
    // Rewriting the file without them keeps the next start from setting it aside again.
    m_dirty = true;
    scheduleWrite();
}

std::optional<QString> Defaults::freeAsideName() const
{
    const QString stamp = now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_filePath + QStringLiteral(".unreadable-") + stamp;
    // A second file set aside in the same second gets a number.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        // The names tried are the base, then the base with "-2" up to "-100".
        const QString target = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        // The link test catches a dangling link, which exists() reports as absent although the
        // name is taken.
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
            return target;
        }
    }
    return std::nullopt;
}

void Defaults::setAsideUnreadable(const QString& reason)
{
    const std::optional<QString> target = freeAsideName();
    if (!target) {
        m_writesBlocked = true;
        defaultsLog.error(
            "The settings file %{public}s is unreadable (%{public}s) and no free name was found to set "
            "it aside; settings are kept in memory only",
            m_filePath, reason);
        return;
    }
    // QFile::rename never replaces an existing file.
    QFile file(m_filePath);
    // After a successful rename the path is free and m_values is empty, so writes stay allowed and
    // the next one makes a new file.
    if (file.rename(*target)) {
        defaultsLog.error("The settings file %{public}s is unreadable (%{public}s); kept as %{public}s, "
                          "starting with default settings",
                          m_filePath, reason, *target);
        return;
    }
    // The unreadable file is still in its place, and a write would replace the user's only copy.
    m_writesBlocked = true;
    defaultsLog.error("The settings file %{public}s is unreadable (%{public}s) and could not be set aside: "
                      "%{public}s; settings are kept in memory only",
                      m_filePath, reason, file.errorString());
}

} // namespace marbletray
