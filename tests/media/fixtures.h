#pragma once

// Paths of the generated audio fixtures, and files the tests write themselves.
#include <cstdio>
#include <string>

namespace tavimo::testing {

inline std::string Fixture(const std::string& name) {
    return std::string(TAVIMO_MEDIA_FIXTURES) + "/" + name;
}

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace tavimo::testing

#include <cstdlib>
#include <random>
#include <vector>

namespace tavimo::testing {

struct NamedFile {
    std::string what;
    std::string path;
};

inline std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    return bytes;
}

// Files that hold nothing playable, whatever their names say; written into a fresh folder.
inline std::vector<NamedFile> WriteDamagedFiles() {
    char tmpl[] = "/tmp/tavimo-media-XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const std::string mp3 = ReadBytes(Fixture("cbr65.mp3"));
    const std::string wav = ReadBytes(Fixture("sweep.wav"));
    // An ID3v2.3 tag of 1000 bytes of padding and nothing after it.
    std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x07\x68", 10) + std::string(1000, '\0');
    const std::vector<std::pair<std::string, std::string>> files = {
        {"zero.mp3", ""},
        {"random.mp3", RandomBytes(300000, 7)},
        {"id3only.mp3", id3},
        {"text.mp3", "[ti:not a song]\n[00:01.00]just text in a file named like a song\n"},
        // The first 300 bytes hold only part of the LAME info frame: no audio frame at all.
        {"truncated.mp3", mp3.substr(0, 300)},
        // A WAV cut inside its header, named like an MP3.
        {"truncated_wav.mp3", wav.substr(0, 30)},
        {"header_only.wav", wav.substr(0, 44)},
    };
    std::vector<NamedFile> out;
    for (const auto& [name, bytes] : files) {
        out.push_back({name, dir + "/" + name});
        WriteBytes(out.back().path, bytes);
    }
    return out;
}

}  // namespace tavimo::testing
