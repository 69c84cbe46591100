#pragma once

#include <QFont>

namespace tavimo {

// Makes the layout's font names (宋体, SimSun) resolve to the installed Song-style CJK font.
void InstallFontSubstitutes();

// The Song-style font at a character height in pixels.
QFont SongFont(int pixels);

// Registers the built-in pictures (":/assets/..."), which live in a static library.
void InitAssets();

}  // namespace tavimo
