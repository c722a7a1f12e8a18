/*
 * Reads the game site's address from a little-endian UTF-16 file, and cleans a locale before it is
 * stored. Save and Load both end by handing the page a locale through the view's OnLoad; Save
 * passes no main site.
 */
#include "workflow/locale/LocaleFunctor.h"

#include <string>

#include "base/io/Path.h"
#include "base/runtime/StrUtil.h"
#include "platform/posix/SettingsFile.h"
#include "shell/LauncherConfig.h"
#include "workflow/Settings.h"

WideString ReadMainSite(const String& path) {
    // Its first units are all that is read of a longer file; an unreadable one is empty.
    const Posix::FileErrorOr<Posix::FileBytes> read = Posix::ReadSettingsFile(path.Std(), 2 * LocaleFunctor::kMaxMainSiteUnits);
    const std::string bytes = read.Ok() ? read->bytes : std::string();
    WideString text;
    // A trailing odd byte is dropped: five bytes give two units.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // Low byte first: the bytes 0x41, 0x00 make the unit 0x0041.
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == u'\0') break;
        text.Append(unit);
    }
    return text;
}

WideString StorableLocale(const WideString& locale) {
    WideString clean;
    // Only kept units count toward the limit, so removed control characters do not shorten the
    // result.
    for (std::size_t i = 0; i < locale.Length() && clean.Length() < LocaleFunctor::kMaxLocaleUnits; ++i)
        if (locale[i] >= 0x20 && locale[i] != 0x7F) clean.Append(locale[i]);
    return clean;
}

bool LocaleFunctor::Save(const WideString& locale) {
    const WideString stored = StorableLocale(locale);
    Settings::localization.SetWString(stored);
    SettingsStore().Save();
    // An empty main site keeps the page's current one, since the view sends none.
    view_->OnLoad(stored, WideString());
    return true;
}

bool LocaleFunctor::Load() {
    const WideString mainSite = ReadMainSite(Path::JoinGeneric(String(folder_), String(WideString(kMainSiteFile))));
    view_->OnLoad(Settings::localization.GetWString(), mainSite);
    return true;
}
