#include "app/qt_settings_store.h"

#include "core/durable_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVariant>

#include <climits>

namespace dravnik::app {
namespace {

QString key(std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); }

// Null when a folder, pipe or device stands in the INI file's place: reading
// a pipe would hold the start for good, and none of them can keep settings.
std::unique_ptr<QSettings> openIni(const QString& path)
{
    if (core::lookAt(path.toStdString()).kind == core::FileLook::Kind::NotRegular) {
        return nullptr;
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString iniPath(const QString& programName, const QString& iniFile)
{
    if (!iniFile.isEmpty()) {
        return iniFile;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(programName + QStringLiteral(".ini"));
}

std::unique_ptr<QSettings> openStore(const QString& programName, const QString& iniFile)
{
#ifdef Q_OS_WIN
    if (iniFile.isEmpty()) {
        return std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + programName,
                                           QSettings::NativeFormat);
    }
#endif
    return openIni(iniPath(programName, iniFile));
}

// Values read back from an INI file are text; the registry keeps real types.
std::optional<qlonglong> asNumber(const QVariant& value)
{
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::UInt ||
        value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong) {
        return value.toLongLong();
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        if (ok) {
            return number;
        }
    }
    return std::nullopt;
}

} // namespace

QString programNameOf(const QString& executablePath) { return QFileInfo(executablePath).completeBaseName(); }

QtSettingsStore::QtSettingsStore(const QString& programName, const QString& iniFile)
    : m_settings(openStore(programName, iniFile)), m_unusable(m_settings ? QString() : iniPath(programName, iniFile))
{
}

QString QtSettingsStore::location() const { return m_settings ? m_settings->fileName() : m_unusable; }

QVariant QtSettingsStore::stored(std::string_view name) const
{
    return m_settings ? m_settings->value(key(name)) : QVariant();
}

void QtSettingsStore::setValue(std::string_view name, const QVariant& value)
{
    if (m_settings) {
        m_settings->setValue(key(name), value);
    }
}

std::optional<std::string> QtSettingsStore::readString(std::string_view name)
{
    const QVariant value = stored(name);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

std::optional<int> QtSettingsStore::readInteger(std::string_view name)
{
    const auto number = asNumber(stored(name));
    if (!number || *number < INT_MIN || *number > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<bool> QtSettingsStore::readBoolean(std::string_view name)
{
    const QVariant value = stored(name);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    // Booleans kept as numbers: any non-zero number counts as set.
    if (const auto number = asNumber(value)) {
        return *number != 0;
    }
    return std::nullopt;
}

void QtSettingsStore::writeString(std::string_view name, std::string_view value)
{
    setValue(name, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void QtSettingsStore::writeInteger(std::string_view name, int value) { setValue(name, value); }

void QtSettingsStore::writeBoolean(std::string_view name, bool value)
{
#ifdef Q_OS_WIN
    setValue(name, value ? 1 : 0);
#else
    setValue(name, value);
#endif
}

std::filesystem::path QtSettingsStore::file() const
{
    if (!m_settings) {
        return std::filesystem::path(m_unusable.toStdString());
    }
    if (m_settings->format() != QSettings::IniFormat) {
        return {};
    }
    return std::filesystem::path(m_settings->fileName().toStdString());
}

bool QtSettingsStore::flush()
{
    if (!m_settings) {
        return false;
    }
    // The INI file is replaced by a new one that keeps the old one's mode:
    // a file that is private before the write stays private after it.
    if (const std::filesystem::path ini = file(); !ini.empty()) {
        try {
            QDir().mkpath(QFileInfo(m_settings->fileName()).absolutePath());
            core::keepToOwner(ini);
        } catch (const core::FileError&) {
            // The values are still worth keeping; the warning at the next
            // start tells the operator if the file is open to others.
        }
    }
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace dravnik::app
