#pragma once
// A file name split into drive, path, file name and extension. "\" and "/" both
// separate folders; the drive is always empty on this system.

#include <string>
#include <string_view>

namespace platform {

class FILESPEC {
public:
    FILESPEC() = default;
    FILESPEC(std::string_view name);  // implicit, like the library's FILESPEC{"x.dbf"}
    FILESPEC(const char* name) : FILESPEC(std::string_view(name ? name : "")) {}
    FILESPEC(const std::string& name) : FILESPEC(std::string_view(name)) {}

    std::string DRIVE() const { return drive_; }          // "" (kept when set)
    std::string PATH() const { return path_; }            // folder with trailing "/", or ""
    std::string FILENAME() const { return fileName_; }    // without extension
    std::string EXTENSION() const { return extension_; }  // with its dot, or ""
    std::string FULLPATH() const;                         // drive, path, name and extension joined

    void DRIVE(std::string_view drive);
    void PATH(std::string_view path);                     // a trailing separator is added
    void FILENAME(std::string_view name);                 // a name with a dot also sets the extension
    void EXTENSION(std::string_view ext);                 // "dbf" or ".dbf"

    // True when the file exists (letter case ignored).
    bool FIND() const;
    // The existing file's name on disk when there is one, else FULLPATH() made native.
    std::string resolved() const;

private:
    std::string drive_, path_, fileName_, extension_;
};

} // namespace platform
