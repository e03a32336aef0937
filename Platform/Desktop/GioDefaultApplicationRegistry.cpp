/*
 * Looks up and changes default applications through GIO and the user's mimeapps.list files.
 * Desktop associations are kept by MIME type, so queries and changes for a type identifier first
 * pass through mimeTypes(), which goes by the type's file extensions. registerApplication() writes
 * a desktop entry and remembers its path under the bundle folder in registeredEntries_, guarded by
 * mutex_. A bundle folder therefore works as an application path only after it was registered
 * through the same object; the path of a desktop entry works without that.
 */
#include "Platform/Desktop/GioDefaultApplicationRegistry.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

#include "Platform/Bundle/Bundle.h"
#include "Platform/Bundle/PropertyList.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Files/FileIO.h"
#include "Platform/Files/FilePaths.h"

namespace platform {
namespace {

constexpr std::string_view entrySuffix = ".desktop";

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoRef = std::unique_ptr<GAppInfo, GObjectRelease>;
struct GFreeRelease {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};
struct KeyFileRelease {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

bool hasControlCharacters(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative and count
    // as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The size test comes first so that the subtraction cannot wrap around for a short text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// An extension goes into a file name for the MIME database's guess: one that could name another
// folder, or holds control characters, is no file type.
bool isUsableExtension(std::string_view extension) {
  return !extension.empty() && extension.find('/') == std::string_view::npos && !hasControlCharacters(extension);
}

// The MIME types of the player's own extensions, fixed: the shared MIME database's guess from a name
// alone is uncertain for several of them ("ts" is also Qt Linguist, "ogg" audio or video) or knows
// nothing (m2v, alac, caf, eac3), and an uncertain guess is no file type to register.
const std::map<std::string_view, std::vector<std::string_view>>& fixedMimeTypes() {
  // Built once. The views point at string literals, so they stay valid for the whole run.
  static const std::map<std::string_view, std::vector<std::string_view>> table = {
      // Video.
      {"mp4", {"video/mp4"}},
      {"mpeg4", {"video/mp4"}},
      {"mov", {"video/quicktime"}},
      {"qt", {"video/quicktime"}},
      {"m4v", {"video/mp4"}},
      {"mkv", {"video/x-matroska"}},
      {"webm", {"video/webm"}},
      {"avi", {"video/x-msvideo"}},
      {"flv", {"video/x-flv"}},
      {"f4v", {"video/mp4"}},
      {"wmv", {"video/x-ms-wmv"}},
      {"ts", {"video/mp2t"}},
      {"m2ts", {"video/mp2t"}},
      {"mts", {"video/mp2t"}},
      {"mpg", {"video/mpeg"}},
      {"mpeg", {"video/mpeg"}},
      {"mpe", {"video/mpeg"}},
      {"vob", {"video/mpeg"}},
      {"ogv", {"video/ogg"}},
      {"3gp", {"video/3gpp"}},
      {"3g2", {"video/3gpp2"}},
      {"asf", {"application/vnd.ms-asf"}},
      {"divx", {"video/x-msvideo"}},
      {"rm", {"application/vnd.rn-realmedia"}},
      {"rmvb", {"application/vnd.rn-realmedia"}},
      {"mxf", {"application/mxf"}},
      {"m2v", {"video/mpeg"}},
      {"dv", {"video/dv"}},
      // Audio.
      {"mp3", {"audio/mpeg"}},
      {"m4a", {"audio/mp4"}},
      {"m4b", {"audio/x-m4b"}},
      {"m4r", {"audio/x-m4r"}},
      {"flac", {"audio/flac"}},
      {"wav", {"audio/x-wav"}},
      {"aac", {"audio/aac"}},
      // Apple Lossless travels in MP4 files.
      {"alac", {"audio/mp4"}},
      {"aiff", {"audio/x-aiff"}},
      {"aif", {"audio/x-aiff"}},
      {"aifc", {"audio/x-aifc"}},
      {"caf", {"audio/x-caf"}},
      {"ogg", {"audio/ogg"}},
      {"oga", {"audio/ogg"}},
      // The registered type, and the one the database gives Opus files it looks into.
      {"opus", {"audio/opus", "audio/x-opus+ogg"}},
      {"wma", {"audio/x-ms-wma"}},
      {"mka", {"audio/x-matroska"}},
      {"ac3", {"audio/ac3"}},
      {"eac3", {"audio/eac3"}},
      {"dts", {"audio/vnd.dts"}},
      {"amr", {"audio/AMR"}},
      {"ape", {"audio/x-ape"}},
      {"wv", {"audio/x-wavpack"}},
      {"au", {"audio/basic"}},
  };
  return table;
}

// The bundle's executable as its Info.plist names it, kept inside Contents/MacOS.
std::string bundleExecutablePath(const std::string& bundlePath) {
  // Stays in use when Info.plist is missing or unreadable, or when its executable name is absent,
  // not a string or refused below.
  std::string name = "Strevio";
  const std::string contents = FilePaths::appending(bundlePath, "Contents");
  if (auto info = PropertyList::readFile(FilePaths::appending(contents, "Info.plist"))) {
    if (const auto* dictionary = info->get<PlistDictionary>()) {
      if (auto it = dictionary->find("CFBundleExecutable"); it != dictionary->end()) {
        if (const auto* value = it->second.get<std::string>()) {
          // A name with "/" or one of the dot names would lead out of the MacOS folder. For the
          // bundle "/opt/P.app", "player" gives "/opt/P.app/Contents/MacOS/player", while
          // "../player" is ignored.
          if (!value->empty() && *value != "." && *value != ".." && value->find('/') == std::string::npos) {
            name = *value;
          }
        }
      }
    }
  }
  return FilePaths::appending(FilePaths::appending(contents, "MacOS"), name);
}

std::optional<std::string> identifierOfEntryPath(const std::string& path) {
  const std::string name = FilePaths::lastComponent(path);
  // "/x/org.example.App.desktop" gives "org.example.App"; a file named just ".desktop" has no
  // identifier and gives nothing.
  if (!endsWith(name, entrySuffix) || name.size() == entrySuffix.size()) return std::nullopt;
  return name.substr(0, name.size() - entrySuffix.size());
}

// The first entry the user's associations list as the MIME type's default.
std::optional<std::string> recordedDefault(const std::string& mimeType) {
  // In order of precedence: the first file that yields a usable entry decides, and the second is
  // read only if the first has none.
  const std::string files[] = {
      FilePaths::appending(FilePaths::configHome(), "mimeapps.list"),
      FilePaths::appending(FilePaths::appending(FilePaths::dataHome(), "applications"), "mimeapps.list")};
  for (const std::string& file : files) {
    std::unique_ptr<GKeyFile, KeyFileRelease> keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), file.c_str(), G_KEY_FILE_NONE, nullptr)) continue;
    gsize count = 0;
    gchar** entries = g_key_file_get_string_list(keys.get(), "Default Applications", mimeType.c_str(), &count, nullptr);
    if (!entries) continue;
    std::optional<std::string> found;
    // Items without the ".desktop" suffix are passed over, so "junk;a.desktop;b.desktop" gives
    // "a". Whether that entry is installed is not checked.
    for (gsize i = 0; i < count && !found; ++i) found = identifierOfEntryPath(entries[i]);
    g_strfreev(entries);
    if (found) return found;
  }
  return std::nullopt;
}

// Null when the file cannot be loaded as a desktop entry or the program it names is not found, so
// callers must test the result.
AppInfoRef entryAtPath(const std::string& path) {
  return AppInfoRef(G_APP_INFO(g_desktop_app_info_new_from_filename(path.c_str())));
}

}  // namespace

std::shared_ptr<DefaultApplicationRegistry> DefaultApplicationRegistry::system() {
  // One shared instance, so that what one caller registers is found by another.
  static const std::shared_ptr<DefaultApplicationRegistry> registry = std::make_shared<GioDefaultApplicationRegistry>();
  return registry;
}

std::string GioDefaultApplicationRegistry::runningBundlePath() const { return Bundle::main().bundlePath(); }

std::optional<std::string> GioDefaultApplicationRegistry::runningBundleIdentifier() const {
  return Bundle::main().bundleIdentifier();
}

std::string GioDefaultApplicationRegistry::homeDirectory() const { return FilePaths::homeDirectory(); }

bool GioDefaultApplicationRegistry::fileExists(const std::string& path) const {
  std::error_code error;
  // symlink_status() does not follow a final link, so a dangling link counts as existing. A path
  // that cannot be examined, for lack of permission for example, counts as missing.
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

// The order of the extensions is kept and repeats are dropped: "mp4" followed by "m4v" gives a
// single "video/mp4". The result is empty when no extension leads to a known type.
std::vector<std::string> GioDefaultApplicationRegistry::mimeTypes(const std::string& typeIdentifier) {
  std::vector<std::string> out;
  const auto add = [&out](std::string text) {
    if (std::find(out.begin(), out.end(), text) == out.end()) out.push_back(std::move(text));
  };
  for (const std::string& extension : UTType::filenameExtensions(typeIdentifier)) {
    if (!isUsableExtension(extension)) continue;
    if (const auto fixed = fixedMimeTypes().find(extension); fixed != fixedMimeTypes().end()) {
      for (const std::string_view mime : fixed->second) add(std::string(mime));
      // A type in the fixed table settles the extension; the database is not asked as well.
      continue;
    }
    const std::string name = "file." + extension;
    gboolean uncertain = FALSE;
    // No file contents are passed, so the guess rests on the made-up name alone and no such file
    // has to exist.
    std::unique_ptr<gchar, GFreeRelease> guess(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
    if (!guess || uncertain || g_content_type_is_unknown(guess.get())) continue;
    std::unique_ptr<gchar, GFreeRelease> mime(g_content_type_get_mime_type(guess.get()));
    if (mime) add(mime.get());
  }
  return out;
}

std::optional<std::string> GioDefaultApplicationRegistry::desktopEntryPath(const std::string& identifier) const {
  if (!DesktopEntry::isUsableIdentifier(identifier)) return std::nullopt;
  const std::string own = FilePaths::appending(FilePaths::appending(FilePaths::dataHome(), "applications"),
                                               identifier + std::string(entrySuffix));
  // The user's own entry is looked for on disk first, so one that was just written is found
  // without relying on GIO's view of the folders, and it wins over a system entry of the same
  // name.
  if (fileExists(own)) return own;
  const std::string id = identifier + std::string(entrySuffix);
  AppInfoRef info(G_APP_INFO(g_desktop_app_info_new(id.c_str())));
  if (!info) return std::nullopt;
  const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info.get()));
  if (!file) return std::nullopt;
  // Copied, because the text belongs to info, which is released on return.
  return std::string(file);
}

std::optional<std::string> GioDefaultApplicationRegistry::applicationForContentType(const UTType& type) const {
  // The first MIME type with a usable answer decides. For "opus" that means "audio/opus" is asked
  // before "audio/x-opus+ogg".
  for (const std::string& mime : mimeTypes(type.identifier())) {
    AppInfoRef app(g_app_info_get_default_for_type(mime.c_str(), FALSE));
    // An application without a desktop entry has no path to return, so the next MIME type is
    // tried.
    if (!app || !G_IS_DESKTOP_APP_INFO(app.get())) continue;
    if (const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app.get()))) return std::string(file);
  }
  return std::nullopt;
}

std::optional<std::string> GioDefaultApplicationRegistry::bundleIdentifierOfApplication(
    const std::string& applicationPath) const {
  {
    // The lock covers just the map look-up and is released before the file system is asked.
    std::lock_guard lock(mutex_);
    if (auto it = registeredEntries_.find(applicationPath); it != registeredEntries_.end()) {
      return identifierOfEntryPath(it->second);
    }
  }
  // Outside the map, the path must exist and be a desktop entry; a bundle folder that was not
  // registered gives nothing.
  if (!fileExists(applicationPath)) return std::nullopt;
  return identifierOfEntryPath(applicationPath);
}

// Reads just the two user files, so a default that comes from the system's own lists is not
// reported here, although applicationForContentType() may return it.
std::optional<std::string> GioDefaultApplicationRegistry::defaultRoleHandler(const std::string& typeIdentifier) const {
  for (const std::string& mime : mimeTypes(typeIdentifier)) {
    if (auto handler = recordedDefault(mime)) return handler;
  }
  return std::nullopt;
}

void GioDefaultApplicationRegistry::registerApplication(const std::string& bundlePath,
                                                        const std::string& bundleIdentifier) {
  // The identifier becomes a file name below, so one that could not name an entry ends the call
  // before anything is written.
  if (!DesktopEntry::isUsableIdentifier(bundleIdentifier)) return;
  const std::string name = FilePaths::deletingExtension(FilePaths::lastComponent(bundlePath));
  // The entry's name is the bundle folder's name without its extension: "/opt/P.app" is shown as
  // "P". The last argument makes the entry accept files, which an application that opens media
  // needs.
  auto text = DesktopEntry::text(name.empty() ? "Strevio" : name, bundleExecutablePath(bundlePath), true);
  if (!text) return;
  const std::string folder = FilePaths::appending(FilePaths::dataHome(), "applications");
  const std::string path = FilePaths::appending(folder, bundleIdentifier + std::string(entrySuffix));
  try {
    // The applications folder may not exist yet in a new home directory.
    FileIO::createDirectories(folder, 0755);
    FileIO::writeFileAtomically(path, *text, 0644);
  } catch (const std::exception&) {
    // The default check that follows registration finds the player missing and says so.
    return;
  }
  std::lock_guard lock(mutex_);
  // Recorded only after the write went through, so a path in the map is one that was written.
  // Registering the same bundle again replaces its path.
  registeredEntries_[bundlePath] = path;
}

void GioDefaultApplicationRegistry::setDefaultRoleHandler(const std::string& typeIdentifier,
                                                          const std::string& bundleIdentifier) {
  auto path = desktopEntryPath(bundleIdentifier);
  if (!path) return;
  AppInfoRef app = entryAtPath(*path);
  if (!app) return;
  for (const std::string& mime : mimeTypes(typeIdentifier)) {
    // Errors are dropped and the loop goes on, so one refused MIME type does not keep the others
    // from being set. setDefaultApplication() stops at the first refusal instead.
    g_app_info_set_as_default_for_type(app.get(), mime.c_str(), nullptr);
  }
}

// Runs completion exactly once, before returning and on the calling thread. mutex_ is not held at
// that point, so completion may call back into this object. It must hold a callable function.
void GioDefaultApplicationRegistry::setDefaultApplication(
    const std::string& applicationPath, const UTType& type,
    std::function<void(std::optional<std::string> error)> completion) {
  std::optional<std::string> entry;
  {
    std::lock_guard lock(mutex_);
    if (auto it = registeredEntries_.find(applicationPath); it != registeredEntries_.end()) entry = it->second;
  }
  // An application that was not registered here is accepted if its path is an existing desktop
  // entry.
  if (!entry && identifierOfEntryPath(applicationPath) && fileExists(applicationPath)) entry = applicationPath;
  if (!entry) {
    completion("The application at " + applicationPath + " is not registered with the desktop.");
    return;
  }
  AppInfoRef app = entryAtPath(*entry);
  if (!app) {
    completion("The desktop entry " + *entry + " cannot be read, or the program it runs is missing.");
    return;
  }
  const std::vector<std::string> mimes = mimeTypes(type.identifier());
  // Without this test the loop below would do nothing and the call would report success.
  if (mimes.empty()) {
    completion("The desktop knows no file type for " + type.identifier() + ".");
    return;
  }
  for (const std::string& mime : mimes) {
    GError* raw = nullptr;
    // MIME types set before a refusal stay set; nothing is rolled back.
    if (!g_app_info_set_as_default_for_type(app.get(), mime.c_str(), &raw)) {
      // Owns the error until the message has been copied into the string handed to completion.
      std::unique_ptr<GError, GErrorRelease> error(raw);
      completion(std::string(error && error->message ? error->message : "The desktop refused the association."));
      return;
    }
  }
  completion(std::nullopt);
}

}  // namespace platform
