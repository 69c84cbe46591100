// Build-time helper: turns a picture into a C++ source that holds its pixels ready to draw, so that
// the program shows its built-in picture without decoding it at every start.
//
//   rawpicture PICTURE OUT.cpp NAME
//
// OUT.cpp defines, in namespace tavimo, `extern const RawPicture NAME` (see
// common/qt/rawpicture.h): the width, the height and the pixels as QImage::Format_RGB32.
#include <QFile>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PICTURE OUT.cpp NAME\n", argv[0]);
        return 2;
    }
    QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    out += "// Made by tools/rawpicture from a picture of assets/; do not edit.\n";
    out += "#include \"common/qt/rawpicture.h\"\n\nnamespace tavimo {\n\nnamespace {\n\n";
    // Octal escapes are always three digits: no escape runs into the next character.
    out += "alignas(16) const char kPixels[] =\n";
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(picture.constScanLine(y));
        out += "    \"";
        for (qsizetype i = 0; i < qsizetype(picture.width()) * 4; ++i) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", row[i]);
            out += escape;
        }
        out += "\"\n";
    }
    out += "    ;\n\n}  // namespace\n\n";
    out += "extern const RawPicture " + QByteArray(argv[3]) + " = {" +
           QByteArray::number(picture.width()) + ", " + QByteArray::number(picture.height()) +
           ", kPixels};\n\n}  // namespace tavimo\n";
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
