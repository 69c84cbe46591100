#pragma once

// Real files in a temporary folder for the playlist tests.

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "common/localtext.h"

namespace tavimo {

class TestFolder {
public:
    // The folder as local text, without a trailing "/".
    LocalText Path() const { return Utf8ToLocal(dir_.path().toStdString()); }
    // A local path inside the folder.
    LocalText operator/(const LocalText& name) const { return Path() + "/" + name; }

    static void Write(const LocalText& path, const std::string& bytes) {
        std::ofstream out(LocalToUtf8(path), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Read(const LocalText& path) {
        std::ifstream in(LocalToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    QTemporaryDir dir_;
};

}  // namespace tavimo
