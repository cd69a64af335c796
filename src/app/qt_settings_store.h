#pragma once

#include "app/settings_store.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace dravnik::app {

// The settings store on QSettings: the registry key HKEY_LOCAL_MACHINE\SOFTWARE\<program>
// on Windows, elsewhere an INI file "<program>.ini" in the user's configuration
// folder, or the INI file the operator names.
class QtSettingsStore final : public SettingsStore {
public:
    // An empty iniFile means the platform default for this program name. A
    // folder, pipe or device in the INI file's place is never opened (a pipe
    // would hold the start for good): nothing is read, and flush() fails.
    QtSettingsStore(const QString& programName, const QString& iniFile);

    std::optional<std::string> readString(std::string_view name) override;
    std::optional<int> readInteger(std::string_view name) override;
    std::optional<bool> readBoolean(std::string_view name) override;
    void writeString(std::string_view name, std::string_view value) override;
    void writeInteger(std::string_view name, int value) override;
    void writeBoolean(std::string_view name, bool value) override;
    // An INI file is made the console user's alone before it is written.
    bool flush() override;
    std::filesystem::path file() const override;

    QString location() const;

private:
    QVariant stored(std::string_view name) const;
    void setValue(std::string_view name, const QVariant& value);

    std::unique_ptr<QSettings> m_settings; // null: the INI file cannot be used
    QString m_unusable;                    // its path then
};

// The program's name without its extension, as the settings key is named.
QString programNameOf(const QString& executablePath);

} // namespace dravnik::app
