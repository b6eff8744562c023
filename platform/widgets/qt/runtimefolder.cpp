#include "runtimefolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QtRuntimeFolder::QtRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return;
    // The name Qt gives it: the user's name, empty for a user the system has no name for.
    const passwd* user = ::getpwuid(::geteuid());
    const std::string folder = QFile::encodeName(QDir::tempPath()).toStdString() + "/runtime-" +
                               (user ? user->pw_name : "");
    struct stat status = {};
    if (::lstat(folder.c_str(), &status) != 0 && errno == ENOENT)
        madeByQt_ = folder;
}

QtRuntimeFolder::~QtRuntimeFolder()
{
    if (!madeByQt_.empty())
        ::rmdir(madeByQt_.c_str());
}
