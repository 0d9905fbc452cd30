/*
 * Splits a file name into drive, folder, base name and extension, and joins the four back in
 * FULLPATH, which FIND and resolved both work from. The constructor keeps everything up to the
 * last '/' of the native form as the folder and hands the rest to FILENAME, which splits off the
 * extension.
 */
#include "platform/data/filespec.h"

#include "platform/runtime/files.h"

namespace platform {

FILESPEC::FILESPEC(std::string_view name)
{
    std::string n = nativePath(name);
    if (name.size() >= 2 && name[1] == ':') drive_ = std::string(name.substr(0, 2));
    size_t slash = n.rfind('/');
    if (slash != std::string::npos) {
        path_ = n.substr(0, slash + 1);
        n = n.substr(slash + 1);
    }
    FILENAME(n);
}

std::string FILESPEC::FULLPATH() const
{
    return drive_ + path_ + fileName_ + extension_;
}

void FILESPEC::DRIVE(std::string_view drive)
{
    drive_ = std::string(drive);
}

void FILESPEC::PATH(std::string_view path)
{
    path_ = nativePath(path);
    if (!path_.empty() && path_.back() != '/') path_ += '/';
}

void FILESPEC::FILENAME(std::string_view name)
{
    std::string n(name);
    size_t dot = n.rfind('.');
    // The name is cut only at its last dot, and only when that dot is not the first character:
    // "a.b.dbf" gives "a.b" and ".dbf", while ".profile" stays a name. With no dot, the current
    // extension is kept.
    if (dot != std::string::npos && dot > 0) {
        extension_ = n.substr(dot);
        n.resize(dot);
    }
    fileName_ = n;
}

void FILESPEC::EXTENSION(std::string_view ext)
{
    extension_ = std::string(ext);
    if (!extension_.empty() && extension_.front() != '.') extension_.insert(extension_.begin(), '.');
}

bool FILESPEC::FIND() const
{
    return !fileName_.empty() && fileExists(FULLPATH());
}

std::string FILESPEC::resolved() const
{
    return resolvePath(FULLPATH());
}

} // namespace platform
