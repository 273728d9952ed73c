#include "platform/Defaults.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <memory>

namespace marbletray {
namespace {

static const Log log("Defaults");

using Json = nlohmann::json; // sorted keys, so the file diffs stay stable

// Far deeper than any setting needs; keeps the recursive conversions bounded.
constexpr int kMaxDepth = 128;

const char* const kDataKey = "$data";
const char* const kDateKey = "$date";

std::unique_ptr<Defaults>& sharedInstance()
{
    static std::unique_ptr<Defaults> instance;
    return instance;
}

std::string toStd(const QString& s)
{
    return s.toStdString();
}

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString dateText(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Brings a value to its stored form (qint64, double, UTC date, QVariantList, QVariantMap…).
// Returns an invalid QVariant and a reason when the value cannot be stored.
QVariant normalized(const QVariant& value, QString& why, int depth)
{
    if (depth > kMaxDepth) {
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
        return QVariant(static_cast<qint64>(value.toULongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) {
            why = QStringLiteral("integer out of range");
            return {};
        }
        return QVariant(static_cast<qint64>(n));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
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
            (map.firstKey() == QLatin1String(kDataKey) || map.firstKey() == QLatin1String(kDateKey))) {
            why = QStringLiteral("a dictionary whose only member is a string named \"%1\" is reserved")
                      .arg(map.firstKey());
            return {};
        }
        return QVariant(map);
    }
    default:
        why = QStringLiteral("unsupported type %1").arg(QString::fromLatin1(value.metaType().name()));
        return {};
    }
}

// Equality of stored forms: same type and same value (QVariant's own == would call 1 and 1.0 equal).
bool sameValue(const QVariant& a, const QVariant& b)
{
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

// Stored form → JSON. Values come normalised from setValue; anything else is left out.
bool toJson(const QVariant& value, Json& out)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = value.toBool();
        return true;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        out = static_cast<std::int64_t>(value.toLongLong());
        return true;
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) {
            return false;
        }
        out = d;
        return true;
    }
    case QMetaType::QString:
        out = toStd(value.toString());
        return true;
    case QMetaType::QByteArray: {
        const QByteArray base64 = value.toByteArray().toBase64();
        out = Json::object();
        out[kDataKey] = std::string(base64.constData(), static_cast<size_t>(base64.size()));
        return true;
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) {
            return false;
        }
        out = Json::object();
        out[kDateKey] = toStd(dateText(date));
        return true;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out = Json::array();
        out.get_ref<Json::array_t&>().reserve(static_cast<size_t>(list.size()));
        for (const QVariant& item : list) {
            Json j;
            if (toJson(item, j)) {
                out.push_back(std::move(j));
            }
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out = Json::object();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            Json j;
            if (toJson(it.value(), j)) {
                out[toStd(it.key())] = std::move(j);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

bool fromJson(const Json& j, QVariant& out, QString& error, int depth)
{
    if (depth > kMaxDepth) {
        error = QStringLiteral("values nested more than %1 levels deep").arg(kMaxDepth);
        return false;
    }
    switch (j.type()) {
    case Json::value_t::boolean:
        out = QVariant(j.get<bool>());
        return true;
    case Json::value_t::number_integer:
        out = QVariant(static_cast<qint64>(j.get<std::int64_t>()));
        return true;
    case Json::value_t::number_unsigned: {
        const std::uint64_t n = j.get<std::uint64_t>();
        // Past qint64 the number can only be kept as a double, as the parser does for larger ones.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            out = QVariant(static_cast<double>(n));
        } else {
            out = QVariant(static_cast<qint64>(n));
        }
        return true;
    }
    case Json::value_t::number_float:
        out = QVariant(j.get<double>());
        return true;
    case Json::value_t::string:
        out = QVariant(fromStd(j.get_ref<const std::string&>()));
        return true;
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(j.size()));
        for (const Json& item : j) {
            QVariant v;
            if (!fromJson(item, v, error, depth + 1)) {
                return false;
            }
            list.append(std::move(v));
        }
        out = QVariant(std::move(list));
        return true;
    }
    case Json::value_t::object: {
        if (j.size() == 1) {
            const std::string& key = j.begin().key();
            const Json& member = j.begin().value();
            if (member.is_string() && key == kDataKey) {
                const std::string& text = member.get_ref<const std::string&>();
                auto decoded = QByteArray::fromBase64Encoding(
                    QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())),
                    QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) {
                    error = QStringLiteral("\"$data\" is not Base64");
                    return false;
                }
                out = QVariant(std::move(*decoded));
                return true;
            }
            if (member.is_string() && key == kDateKey) {
                const QString text = fromStd(member.get_ref<const std::string&>());
                const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
                // A date without a zone would be read as local time: ambiguous, so refused.
                if (!date.isValid() || date.timeSpec() == Qt::LocalTime) {
                    error = QStringLiteral("\"$date\" is not an ISO 8601 date with a zone: %1").arg(text);
                    return false;
                }
                out = QVariant(date.toUTC());
                return true;
            }
        }
        QVariantMap map;
        for (const auto& [key, member] : j.items()) {
            QVariant v;
            if (!fromJson(member, v, error, depth + 1)) {
                return false;
            }
            map.insert(fromStd(key), std::move(v));
        }
        out = QVariant(std::move(map));
        return true;
    }
    case Json::value_t::null:
        error = QStringLiteral("null inside an array or dictionary");
        return false;
    default:
        error = QStringLiteral("unexpected JSON value");
        return false;
    }
}

} // namespace

Defaults& Defaults::instance()
{
    auto& shared = sharedInstance();
    if (!shared) {
        shared = std::make_unique<Defaults>(defaultFilePath());
        if (auto* app = QCoreApplication::instance()) {
            connect(app, &QCoreApplication::aboutToQuit, shared.get(), [d = shared.get()] { d->flush(); });
        }
    }
    return *shared;
}

void Defaults::resetForTesting()
{
    // The destructor flushes.
    sharedInstance().reset();
}

Defaults::Defaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { flush(); });
    load();
}

Defaults::~Defaults()
{
    flush();
}

QString Defaults::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules ignore an empty or relative value.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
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
    return m_values.value(key);
}

std::optional<bool> Defaults::boolValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
    if (v.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<qint64> Defaults::intValue(const QString& key) const
{
    const QVariant v = m_values.value(key);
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
    const QVariant v = m_values.value(key);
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
    QVariant stored = normalized(value, why, 0);
    if (!stored.isValid()) {
        log.error("Refused to store the value of %{public}s: %{public}s", key, why);
        return;
    }
    const auto existing = m_values.constFind(key);
    if (existing != m_values.cend() && sameValue(existing.value(), stored)) {
        return;
    }
    m_values.insert(key, std::move(stored));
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
    if (m_writesBlocked || m_writeTimer.isActive()) {
        return;
    }
    m_writeTimer.start(Timings::current().defaultsWriteDelayMs);
}

bool Defaults::flush()
{
    m_writeTimer.stop();
    if (!m_dirty) {
        return true;
    }
    if (m_writesBlocked) {
        if (!m_blockReported) {
            m_blockReported = true;
            log.error("Settings changes kept in memory only: %{public}s could not be set aside", m_filePath);
        }
        return false;
    }

    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        log.error("Could not create the folder %{public}s for the settings", folder);
        return false;
    }

    const QByteArray text = serialize(m_values);
    QSaveFile file(m_filePath);
    // A direct write could leave a half-written settings file behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        log.error("Could not open %{public}s for writing: %{public}s", m_filePath, file.errorString());
        return false;
    }
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        log.error("Could not restrict the permissions of %{public}s: %{public}s", m_filePath,
                  file.errorString());
        file.cancelWriting();
        return false;
    }
    if (file.write(text) != text.size()) {
        log.error("Could not write %{public}s: %{public}s", m_filePath, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        log.error("Could not save %{public}s: %{public}s", m_filePath, file.errorString());
        return false;
    }
    m_dirty = false;
    return true;
}

void Defaults::load()
{
    const QFileInfo info(m_filePath);
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    if (!info.isFile()) {
        // Not something we can read or set aside safely (a folder, a dangling link…).
        m_writesBlocked = true;
        log.error("The settings path %{public}s is not a readable file; settings are kept in memory only",
                  m_filePath);
        return;
    }

    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        setAsideUnreadable(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.close();
        setAsideUnreadable(reason);
        return;
    }
    file.close();

    QVariantMap values;
    QString error;
    if (!deserialize(bytes, values, error)) {
        setAsideUnreadable(error);
        return;
    }
    m_values = std::move(values);
}

void Defaults::setAsideUnreadable(const QString& reason)
{
    const QString stamp = now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_filePath + QStringLiteral(".unreadable-") + stamp;
    // QFile::rename never replaces an existing file; a second unreadable file in the same
    // second gets a number.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString target = attempt == 1 ? base : base + QStringLiteral("-%1").arg(attempt);
        if (QFileInfo::exists(target)) {
            continue;
        }
        QFile file(m_filePath);
        if (file.rename(target)) {
            log.error("The settings file %{public}s is unreadable (%{public}s); kept as %{public}s, "
                      "starting with default settings",
                      m_filePath, reason, target);
            return;
        }
        m_writesBlocked = true;
        log.error("The settings file %{public}s is unreadable (%{public}s) and could not be set aside: "
                  "%{public}s; settings are kept in memory only",
                  m_filePath, reason, file.errorString());
        return;
    }
    m_writesBlocked = true;
    log.error("The settings file %{public}s is unreadable (%{public}s) and no free name was found to set "
              "it aside; settings are kept in memory only",
              m_filePath, reason);
}

QByteArray Defaults::serialize(const QVariantMap& values)
{
    Json doc = Json::object();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        Json j;
        if (toJson(it.value(), j)) {
            doc[toStd(it.key())] = std::move(j);
        } else {
            log.error("Left out the value of %{public}s: not a settings value", it.key());
        }
    }
    std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace);
    doc = Json(); // drop the tree (it may hold megabytes) before the text is copied
    text.push_back('\n');
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool Defaults::deserialize(const QByteArray& bytes, QVariantMap& values, QString& error)
{
    Json doc;
    try {
        doc = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::parse_error& e) {
        error = QStringLiteral("not JSON: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    if (!doc.is_object()) {
        error = QStringLiteral("not a JSON object");
        return false;
    }
    QVariantMap result;
    for (const auto& [key, member] : doc.items()) {
        // A member set to null counts as absent (a person may write null to unset a key).
        if (member.is_null()) {
            continue;
        }
        QVariant v;
        QString why;
        if (!fromJson(member, v, why, 1)) {
            error = QStringLiteral("%1: %2").arg(fromStd(key), why);
            return false;
        }
        result.insert(fromStd(key), std::move(v));
    }
    values = std::move(result);
    return true;
}

} // namespace marbletray
