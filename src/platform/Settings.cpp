/*
 * Reads and writes the remembered folders in a profile file under the user's application data
 * folder. Empty or overridden entries are filled from the registry or from built-in values,
 * following each row's rule.
 */
#include "platform/Settings.h"

#include "os/Os.h"

namespace platform {

Settings::Settings() {
    settingsFolder = os::Current().AppDataFolder() + "\\Tolvenar\\ORVA";
    iniPath = settingsFolder + "\\ORVA.ini";
}

// A missing key reads as empty, which FolderValue treats as not saved.
std::string Settings::ReadKey(const std::string& key) const {
    return os::Current().ReadProfileString(iniPath, std::string(kSettingsSection), key, "",
                                           kPathBufferSize);
}

std::string Settings::GetFolder(PlatformId id) const {
    std::string folder = FolderValue(id);
    return os::Current().FolderPathTrouble(folder).empty() ? folder : std::string();
}

std::string Settings::FolderValue(PlatformId id) const {
    const PlatformInfo& row = PlatformTable::Row(id);
    std::string result = ReadKey(std::string(row.settingsKey));

    if (id == kPatchFolder) {
        if (result.empty()) {
            result = os::Current().DocumentsFolder() + std::string(kPatchFolderDefaultName);
        }
        return result;
    }
    if (row.registryRule == RegistryRule::None) {
        // For row 1, an empty saved value falls back to its built-in folder; the registry is never
        // read for this rule.
        if (result.empty()) result = std::string(row.defaultFolder);
        return result;
    }
    // FillsEmpty keeps a saved value. Replaces reads the registry even when a value is saved, and
    // a registry read that fails leaves the saved value, possibly empty.
    if (row.registryRule == RegistryRule::FillsEmpty && !result.empty()) return result;

    std::string fromRegistry;
    if (os::Current().ReadMachineRegistryString(std::string(row.registryKey),
                                                std::string(kRegistryValueName),
                                                kPathBufferSize, fromRegistry)) {
        result = fromRegistry;
    }
    return result;
}

// Only row 0's saved value counts here; the Documents default that FolderValue supplies does not
// make the program configured.
bool Settings::IsConfigured() const { return !ReadKey(std::string(PlatformTable::Row(0).settingsKey)).empty(); }

void Settings::SetFolder(const std::string& key, const std::string& value) const {
    // On a new account the settings folder does not exist yet; without it nothing could
    // ever be saved, so it is made here (the slot files live in it too).
    os::EnsureFolder(settingsFolder);
    os::Current().WriteProfileString(iniPath, std::string(kSettingsSection), key, value);
}

}  // namespace platform
