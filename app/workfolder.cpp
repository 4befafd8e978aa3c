// The folder Quelvo works in (writes its skin engine and skin into) when the menu starts it.
#include "app/workfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quelvo::app {
namespace {

// Gives the variable only when it is set and starts with '/'; an unset or relative value comes
// back empty, so callers treat both alike.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// mkdir -p, each new folder with mode 0700 as the XDG base directories ask.
bool makeFolders(const std::string& path, std::string& reason) {
    // The search starts at index 1 so the leading '/' yields no empty part; for "/a/b" the parts
    // tried are "/a" and then, once find gives npos, the whole "/a/b".
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is accepted above even when the name is a file, so the last part is checked to be a
    // folder here.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        reason = path + ": not a folder";
        return false;
    }
    return true;
}

}  // namespace

std::string menuWorkFolder() {
    std::string data = absoluteVariable("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = absoluteVariable("HOME");
        if (home.empty())
            return {};
        data = home + "/.local/share";
    }
    // Trailing slashes are dropped, so "/data/" gives "/data/quelvo"; a value of "/" alone gives
    // "/quelvo".
    while (!data.empty() && data.back() == '/')
        data.pop_back();
    return data + "/quelvo";
}

bool enterMenuWorkFolder(std::string& reason) {
    const std::string folder = menuWorkFolder();
    if (folder.empty()) {
        reason = "neither XDG_DATA_HOME nor HOME is an absolute path";
        return false;
    }
    if (!makeFolders(folder, reason))
        return false;
    if (::chdir(folder.c_str()) != 0) {
        reason = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace quelvo::app
